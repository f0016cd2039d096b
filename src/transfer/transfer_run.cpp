#include "transfer/transfer_run.h"

#include "common/bytes.h"
#include "common/logging.h"

#include <algorithm>

namespace tempesta::transfer {

using link::OperatorHost;

std::vector<std::pair<size_t, size_t>> Pages(size_t total, size_t perPage, bool alwaysOne)
{
    std::vector<std::pair<size_t, size_t>> pages;
    for (size_t first = 0; first < total; first += perPage)
        pages.emplace_back(first, std::min(perPage, total - first));
    if (pages.empty() && alwaysOne)
        pages.emplace_back(0, 0);
    return pages;
}

QByteArray Bytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

QByteArray RangeRequest(size_t entryBytes, size_t first, size_t n)
{
    // The board's copy starts with an 8-byte list head: a read from entry 0
    // takes it along.
    constexpr size_t kListHead = 8;
    const uint32_t length = uint32_t(n * entryBytes + (first == 0 ? kListHead : 0));
    const uint32_t offset = uint32_t(first == 0 ? 0 : first * entryBytes + kListHead);
    QByteArray p(8, '\0');
    std::span<uint8_t> v(reinterpret_cast<uint8_t*>(p.data()), 8);
    bytes::setBe32(v, 0, length);
    bytes::setBe32(v, 4, offset);
    return p;
}

QByteArray WithoutRangeHead(const std::vector<uint8_t>& reply, size_t bodyBytes)
{
    // A board may answer with its range head in front of the body: its length
    // field then names the body and the offset is 0.
    if (reply.size() >= bodyBytes + 8 && bytes::be32(reply, 0) == bodyBytes && bytes::be32(reply, 4) == 0)
        return QByteArray(reinterpret_cast<const char*>(reply.data()) + 8, qsizetype(reply.size() - 8));
    return Bytes(reply);
}

TransferRun::TransferRun(link::DeviceLink& link, config::ConfigImage& image) : link_(link), image_(image) {}

std::vector<uint8_t> TransferRun::exchange(const StepRow& row, std::span<const uint8_t> payload,
                                           std::optional<link::CommandId> command)
{
    const link::CommandId id = command.value_or(row.command);
    const uint32_t parameter = row.param == Param::Session ? uint32_t(std::max<int32_t>(session, 0)) : 0;
    link::CommandFrame frame;
    // Older units take their queries in the form the link speaks; the
    // network board and scrambled payloads always travel as packets.
    if (!current && !row.scrambled && id.Group() <= 5)
        frame = link_.BuildCommand(id, payload, parameter);
    else
        frame = link::BuildPacket(id, payload, parameter, row.scrambled ? 1 : 0);
    if (frame.empty())
        return {};
    return link_.Exchange(frame, row.extraAttempts, row.timeLimitMs, row.leastStatus);
}

std::vector<uint8_t> TransferRun::exchange(const StepRow& row, const QByteArray& payload,
                                           std::optional<link::CommandId> command)
{
    return exchange(
        row, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(payload.constData()), size_t(payload.size())),
        command);
}

void TransferRun::say(const QString& caption, const QString& text, OperatorHost::Icon icon)
{
    messages_.push_back(text);
    if (!quiet)
        host().message(caption, text, OperatorHost::Buttons::Ok, icon);
}

void TransferRun::report(const StepRow& row)
{
    say(QString::fromLatin1(row.caption), link_.LastStatusTextOr(QString::fromLatin1(row.fallback)),
        OperatorHost::Icon::Error);
}

void TransferRun::warn(const StepRow& row)
{
    report(row);
    warnings_.push_back({row.name, messages_.back()});
}

void TransferRun::showProgress(int maximum)
{
    maximum_ = maximum;
    position_ = 1;
    host().showWaitProgress(maximum_, position_, host().debugPageVisible());
}

void TransferRun::advance()
{
    if (!quiet && position_ < maximum_) {
        ++position_;
        host().setWaitProgress(maximum_, position_);
    }
}

void TransferRun::toEnd()
{
    position_ = maximum_;
    host().setWaitProgress(maximum_, position_);
}

bool TransferRun::abortPressed()
{
    if (host().takeAbortRequest()) {
        abort = true;
        userAborted = true;
    }
    return abort;
}

bool TransferRun::linkDropped() const
{
    if (!link_.connected())
        return true;
    // A TCP connection the unit closed is noticed while an exchange waits;
    // the link would open a new one for the next command.
    return link_.kind() == link::LinkKind::Tcp && link_.tcpPortState() != 1;
}

bool TransferRun::runStep(const StepRow& row)
{
    StepResult result{row.name, StepResult::Outcome::Skipped};
    if (linkLost || abortPressed()) {
        results_.push_back(result);
        return false;
    }
    if (retrieving)
        work_ = image_;
    bool ok = false;
    try {
        ok = row.body(*this, row);
    } catch (const std::exception& e) {
        // A reply a decoder walked past is the step's failure.
        qCWarning(lcTransfer) << "step" << row.name << "stopped:" << e.what();
        ok = false;
    }
    if (ok) {
        if (retrieving) {
            for (const config::Section s : row.sections) {
                std::copy(work_.record(s).begin(), work_.record(s).end(), image_.record(s).begin());
                image_.markChanged(s);
            }
            if (sectionRead)
                for (const config::Section s : row.sections)
                    sectionRead(s);
        }
        result.outcome = StepResult::Outcome::Done;
        advance();
    } else if (abortPressed() && userAborted) {
        // The operator stopped the step; it did not fail on its own.
        result.outcome = StepResult::Outcome::Skipped;
        qCInfo(lcTransfer) << "step" << row.name << "aborted by the operator";
    } else {
        result.outcome = row.onFailure == OnFailure::Abort ? StepResult::Outcome::Failed : StepResult::Outcome::Warned;
        qCInfo(lcTransfer) << "step" << row.name << "failed, status" << link_.lastStatus();
        if (row.onFailure == OnFailure::ReportOnly)
            warn(row);
        else if (row.onFailure == OnFailure::Abort)
            report(row);
        if (row.onFailure == OnFailure::Abort)
            abort = true;
    }
    results_.push_back(result);
    // A lost connection takes the session with it: nothing more may go
    // under it (the unit would refuse every command, or a new connection
    // would carry commands for a session it never opened).
    if (!linkLost && linkDropped()) {
        linkLost = true;
        abort = true;
        if (ok)
            say(QString::fromLatin1(row.caption[0] ? row.caption : "Connection Lost"),
                QStringLiteral("The connection to the Encoder/Decoder was lost."), OperatorHost::Icon::Error);
    }
    return ok;
}

void TransferRun::runSteps(const std::vector<const StepRow*>& rows)
{
    for (const StepRow* row : rows)
        runStep(*row);
}

namespace {
bool Done(const StepResult& r)
{
    return r.outcome == StepResult::Outcome::Done || r.outcome == StepResult::Outcome::Warned;
}
}  // namespace

bool TransferRun::allDone() const { return !abort && std::all_of(results_.begin(), results_.end(), Done); }

size_t TransferRun::stepsDone() const { return size_t(std::count_if(results_.begin(), results_.end(), Done)); }

}  // namespace tempesta::transfer
