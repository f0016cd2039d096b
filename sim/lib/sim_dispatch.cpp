#include "sim_dispatch.h"

namespace tempesta::sim::detail {

Outcome Answer(int32_t status, std::vector<uint8_t> payload)
{
    Outcome o;
    o.status = status;
    o.payload = std::move(payload);
    return o;
}

uint8_t GroupOf(uint32_t command) { return uint8_t(command >> 16); }

void HandlerTable::add(link::CommandId command, Row row) { byCommand_[command.value].push_back(std::move(row)); }

void HandlerTable::addGroup(uint8_t group, Row row) { byGroup_[group].push_back(std::move(row)); }

std::vector<const Row*> HandlerTable::rowsFor(uint32_t command) const
{
    std::vector<const Row*> rows;
    if (const auto it = byCommand_.find(command); it != byCommand_.end())
        for (const Row& row : it->second)
            rows.push_back(&row);
    if (const auto it = byGroup_.find(GroupOf(command)); it != byGroup_.end())
        for (const Row& row : it->second)
            rows.push_back(&row);
    return rows;
}

}  // namespace tempesta::sim::detail
