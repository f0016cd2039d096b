#include "sim_config_store.h"

#include "sim_identity.h"

#include "common/bytes.h"
#include "common/factory.h"
#include "sim_default_state.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <string>

namespace tempesta::sim {

namespace {

// Program commands refuse with kPayloadError only. Queries refuse with kProcessingError, except an
// account query that is unscrambled or shorter than 4 bytes, which gets kPayloadError.
constexpr int32_t kProcessingError = -1;
constexpr int32_t kPayloadError = -2;
constexpr int32_t kDone = 1;

// A packet payload never exceeds this; a range read asking for more cannot be answered.
constexpr size_t kMaxReplyBytes = 8192;

// Sections written whole by a program command and answered whole by a query.
struct WholeSection {
    uint32_t program;
    // Also the key in sections_, for the write as well as the read.
    uint32_t query;
    // The stored image is resized to exactly this size on every write, however short the payload
    // was.
    size_t bytes;
};
constexpr WholeSection kWholeSections[] = {
    {0x0004000A, 0x0005000D, 176},   // system
    {0x00040009, 0x0005000C, 64},    // audio
    {0x0004000B, 0x0005000E, 176},   // devices
    {0x00040013, 0x00050009, 256},   // station messages
    {0x0004000C, 0x0005000F, 1536},  // event table
    {0x0004000D, 0x00050010, 1540},  // county table
};

// Accounts are not in kWholeSections because they travel scrambled and as a range of slots rather
// than as one block.
constexpr uint32_t kProgramUsers = 0x0004000F;
constexpr uint32_t kQueryUsers = 0x00050011;
constexpr uint32_t kUserDefaults = 0x00040002;
constexpr uint32_t kEndMarker = 0x00040011;
constexpr uint32_t kScte18Close = 0x000D0010;
constexpr uint32_t kFlashStore = 0x000D000E;
constexpr uint32_t kBoardIpAddress = 0x000D0002;
constexpr size_t kBoardIpAddressBytes = 12;
constexpr uint32_t kQuerySnmp = 0x000E0004;

// The network board's copies: written as byte ranges behind a range head,
// read whole (`list` false) or as ranges (`list` true, which also begin with
// the list head).
struct BoardCopy {
    uint32_t program;
    uint32_t query;
    size_t maxBytes;
    bool list;
    bool scrambledProgram;  // the board reads these program payloads only scrambled
};
constexpr BoardCopy kBoardCopies[] = {
    {0x000D0009, 0x000E0008, 156, false, false},          // network settings
    {0x000D000D, 0x000E0009, 244, false, false},          // communications
    {0x000D0008, 0x000E000A, 24, false, false},           // SNTP
    {0x000D0006, 0x000E0007, 12, false, false},           // digital audio
    {0x000D0007, kQuerySnmp, 112, false, false},          // SNMP
    {0x000D000C, 0x000E000B, 8 + 8 * 864, true, true},    // overlay devices
    {0x000D0004, 0x000E0002, 8 + 8 * 568, true, true},    // EAC/Evertz servers
    {0x000D0005, 0x000E0010, 8 + 8 * 624, true, true},    // DCM splicers
    {0x000D0003, 0x000E000F, 8 + 8 * 180, true, false},   // middleware servers
    {0x000D000F, 0x000E000D, 8 + 64 * 972, true, false},  // SCTE-18 devices
    {0x000D000B, 0x000E0003, 8 + 8 * 176, true, false},   // IP switches
};

// Older firmware's queries that answer one fixed reply.
constexpr uint32_t kOlderWhole[] = {
    0x0005000B,  // SYSQRY|
    0x0005000A,  // EFSKQRY|
    0x0005000C,  // AUDIOQRY|
    0x0005000D,  // AXPQRY|
    0x0005000F,  // CGRECQRY|
    0x00050011,  // GNETQRY|
};
struct OlderIndexed {
    uint32_t query;
    size_t recordBytes;
    // Indexes from the last stored record up to this limit get an all-zero record; from this limit
    // on the query is refused.
    size_t tableEntries;
};
constexpr OlderIndexed kOlderIndexed[] = {
    {0x00050008, ConfigStore::kOlderEventRecord, 62},   // EVTQRY|, entries 0-61
    {0x00050009, ConfigStore::kOlderCountyRecord, 64},  // SCOQRY|, the counties stored
    {0x00050013, ConfigStore::kOlderUserRecord, 24},    // TUSERQRY|, the accounts stored
};

// `byProgram` selects which identifier of the row is compared. The result points into the static
// table, or is null when the command is not a whole section.
const WholeSection* FindWhole(uint32_t command, bool byProgram)
{
    for (const WholeSection& s : kWholeSections)
        if ((byProgram ? s.program : s.query) == command)
            return &s;
    return nullptr;
}

const BoardCopy* FindBoard(uint32_t command, bool byProgram)
{
    for (const BoardCopy& b : kBoardCopies)
        if ((byProgram ? b.program : b.query) == command)
            return &b;
    return nullptr;
}

StoreReply Status(int32_t status) { return StoreReply{status, {}}; }

StoreReply Bytes(std::vector<uint8_t> payload) { return StoreReply{kDone, std::move(payload)}; }

QString KeyText(uint32_t id)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<uint32_t> KeyValue(const QString& key)
{
    // Only the form KeyText() writes is accepted: the prefix and eight digits, ten characters in
    // all.
    if (!key.startsWith(QLatin1String("0x")) || key.size() != 10)
        return std::nullopt;
    bool ok = false;
    const uint v = key.mid(2).toUInt(&ok, 16);
    return ok ? std::optional<uint32_t>(uint32_t(v)) : std::nullopt;
}

QString HexText(const std::vector<uint8_t>& v)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())).toHex().toUpper());
}

// Empty text is valid and gives an empty vector; nullopt means an odd length or a character that
// is not a hex digit.
std::optional<std::vector<uint8_t>> HexValue(const QString& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    // Checked here because QByteArray::fromHex() skips invalid characters silently, which would
    // shift the remaining bytes. A character outside Latin-1 turns into 0 and is refused too. The
    // cast matters because isxdigit() is undefined for negative values.
    for (QChar c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return std::nullopt;
    const QByteArray raw = QByteArray::fromHex(text.toLatin1());
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

QJsonObject MapJson(const std::map<uint32_t, std::vector<uint8_t>>& m)
{
    QJsonObject o;
    for (const auto& [id, bytes] : m)
        o.insert(KeyText(id), HexText(bytes));
    return o;
}

// Adds the entries of a JSON object to `out`. A missing key counts as an empty map and succeeds.
// On failure `out` may already hold some entries, so callers must pass a map they can throw away,
// as fromJson() does. `error` may be null.
bool MapFromJson(const QJsonValue& value, std::map<uint32_t, std::vector<uint8_t>>& out, const char* what,
                 QString* error)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not an object").arg(QLatin1String(what));
        return false;
    }
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const auto id = KeyValue(it.key());
        // A value that is not a string ends up as nullopt and is reported as a bad entry, just
        // like malformed hex.
        const auto bytes = it.value().isString() ? HexValue(it.value().toString()) : std::nullopt;
        if (!id || !bytes) {
            if (error)
                *error = QStringLiteral("\"%1\": bad entry %2").arg(QLatin1String(what), it.key());
            return false;
        }
        out[*id] = *bytes;
    }
    return true;
}

// Copies `data` into `copy` at `offset`, growing it with zeros as needed.
void WriteAt(std::vector<uint8_t>& copy, size_t offset, std::span<const uint8_t> data)
{
    // The copy only ever grows here. Writing 8 bytes at offset 16 into an empty copy makes it 24
    // bytes long, the first 16 of them zero. The limit on the size is the caller's job.
    if (copy.size() < offset + data.size())
        copy.resize(offset + data.size(), 0);
    std::copy(data.begin(), data.end(), copy.begin() + ptrdiff_t(offset));
}

}  // namespace

// Reports a change to whoever set changed_; without a callback it does nothing. clear() and
// fromJson() do not call it, so replacing the whole state raises no notification.
void ConfigStore::touch()
{
    if (changed_)
        changed_();
}

// Afterwards whole sections, accounts and the board's non-list copies answer kProcessingError,
// while the board's lists still answer valid ranges, filled with zeros.
void ConfigStore::clear()
{
    sections_.clear();
    older_.clear();
    board_.clear();
    counters_ = {};
    endMarkerPayload_.clear();
}

std::vector<uint8_t> ConfigStore::FactoryUserAccounts()
{
    std::vector<uint8_t> copy(kUserCopy, 0);
    std::span<uint8_t> v(copy);
    // Head: one valid account, PIN and password length settings at their lowest.
    bytes::setBe16(v, 0, 1);
    copy[2] = 4;
    copy[3] = 4;
    const std::span<uint8_t> admin = v.subspan(kUserHead, kUserSlot);
    bytes::setBe16(admin, 0, 500);   // user number
    bytes::setBe16(admin, 2, 0x1F);  // every interface
    bytes::setBe16(admin, 4, 0xFF);  // every permission
    bytes::setBe16(admin, 6, 31);    // highest priority
    auto put = [&](size_t at, size_t room, const std::string& text) {
        std::copy_n(text.begin(), std::min(room, text.size()), admin.begin() + ptrdiff_t(at));
    };
    put(8, 9, factory::value("admin.pin", "0000"));
    put(18, 31, factory::value("admin.password", "administrator"));
    put(50, 31, factory::value("admin.name", "Administrator"));
    return copy;
}

std::optional<StoreReply> ConfigStore::handle(const StoreRequest& r, bool older)
{
    // The group is bits 16 to 23: 0x000D0009 gives 13. The cast drops the top byte, but the
    // handlers compare the full 32 bits, so a command with a stray top byte still matches nothing.
    const uint8_t group = uint8_t(r.command >> 16);
    // Group 13 writes the board copies that group 14 reads, so both writing groups share one
    // handler.
    if (group == 4 || group == 13)
        return handleProgram(r, older);
    if (group == 14)
        return handleBoard(r, older);
    if (group == 5)
        return handleQuery(r, older);
    return std::nullopt;
}

std::optional<StoreReply> ConfigStore::handleProgram(const StoreRequest& r, bool)
{
    const std::span<const uint8_t> p = r.payload;
    const uint32_t c = r.command;

    // An older unit that takes these commands keeps what it is sent in this
    // current form only: its older query replies are not rebuilt from it.
    if (const WholeSection* s = FindWhole(c, true)) {
        // A payload longer than the section cannot be the section; a shorter one
        // overwrites the section's leading bytes, the rest stays as stored.
        if (p.empty() || p.size() > s->bytes)
            return Status(kPayloadError);
        std::vector<uint8_t>& stored = sections_[s->query];
        stored.resize(s->bytes, 0);
        if (c == 0x00040009) {
            // 255 in byte 0 or byte 32 marks that half as "leave as it is".
            const bool keepGeneral = p[0] == 255;
            const bool keepReceivers = p.size() > 32 && p[32] == 255;
            const size_t half = s->bytes / 2;
            if (!keepGeneral)
                std::copy(p.begin(), p.begin() + ptrdiff_t(std::min(half, p.size())), stored.begin());
            if (!keepReceivers && p.size() > half)
                std::copy(p.begin() + ptrdiff_t(half), p.end(), stored.begin() + ptrdiff_t(half));
        } else {
            std::copy(p.begin(), p.end(), stored.begin());
        }
        touch();
        return Status(kDone);
    }
    if (c == kProgramUsers) {
        // Accounts travel scrambled; a plain payload reads as noise to the unit.
        if (!r.scrambled || p.size() < 4)
            return Status(kPayloadError);
        const size_t start = p[1];
        const size_t count = p[3];
        const size_t head = start == 0 ? kUserHead : 0;
        if (p[0] || p[2] || count == 0 || start + count > kUserSlots || p.size() < 4 + head + count * kUserSlot)
            return Status(kPayloadError);
        std::vector<uint8_t>& stored = sections_[kQueryUsers];
        stored.resize(kUserCopy, 0);
        if (start == 0)
            std::copy_n(p.begin() + 4, kUserHead, stored.begin());
        std::copy_n(p.begin() + ptrdiff_t(4 + head), count * kUserSlot,
                    stored.begin() + ptrdiff_t(kUserHead + start * kUserSlot));
        touch();
        return Status(kDone);
    }
    if (c == kUserDefaults) {
        if (p.size() < 4 || bytes::be32(p, 0) != 25)
            return Status(kPayloadError);
        sections_[kQueryUsers] = FactoryUserAccounts();
        // The older firmware's telephone users go with the reset as well.
        older_.erase(0x00050013);
        ++counters_.userDefaults;
        touch();
        return Status(kDone);
    }
    if (c == kEndMarker) {
        endMarkerPayload_.assign(p.begin(), p.end());
        ++counters_.endMarker;
        touch();
        return Status(kDone);
    }
    if (c == kScte18Close) {
        if (p.size() < 8 || std::any_of(p.begin(), p.end(), [](uint8_t b) { return b != 0; }))
            return Status(kPayloadError);
        ++counters_.scte18Close;
        touch();
        return Status(kDone);
    }
    if (c == kFlashStore) {
        ++counters_.flashStore;
        touch();
        return Status(kDone);
    }
    if (c == kBoardIpAddress) {
        if (p.size() < kBoardIpAddressBytes)
            return Status(kPayloadError);
        board_[kBoardIpAddress].assign(p.begin(), p.begin() + kBoardIpAddressBytes);
        touch();
        return Status(kDone);
    }
    if (const BoardCopy* b = FindBoard(c, true)) {
        if (b->scrambledProgram && !r.scrambled)
            return Status(kPayloadError);
        if (p.size() < kRangeHead)
            return Status(kPayloadError);
        const size_t length = bytes::be32(p, 0);
        const size_t offset = bytes::be32(p, 4);
        if (length == 0 || p.size() < kRangeHead + length || offset + length > b->maxBytes)
            return Status(kPayloadError);
        std::vector<uint8_t>& copy = board_[b->query];
        // A page at offset 0 carries the list head: the board starts the list
        // afresh, so entries of a longer list programmed before do not linger.
        if (b->list && offset == 0)
            copy.clear();
        WriteAt(copy, offset, p.subspan(kRangeHead, length));
        touch();
        return Status(kDone);
    }
    return std::nullopt;
}

// The same identifier can mean different data per generation: 0x0005000D reads the system section
// on a current unit but a fixed reply from older_ on an older one. The older branch therefore
// returns in every case and never falls through to the current tables.
std::optional<StoreReply> ConfigStore::handleQuery(const StoreRequest& r, bool older)
{
    const std::span<const uint8_t> p = r.payload;
    const uint32_t c = r.command;
    if (older) {
        if (std::find(std::begin(kOlderWhole), std::end(kOlderWhole), c) != std::end(kOlderWhole)) {
            const auto it = older_.find(c);
            return it == older_.end() ? Status(kProcessingError) : Bytes(it->second);
        }
        for (const OlderIndexed& q : kOlderIndexed) {
            if (q.query != c)
                continue;
            const auto it = older_.find(c);
            if (it == older_.end() || p.size() < 2)
                return Status(kProcessingError);
            const size_t index = bytes::be16(p, 0);
            // With 3 counties stored in a table of 64, indexes 0-2 return records, 3-63 return
            // zeros and 64 is refused. A partial record at the end is not counted.
            const size_t count = it->second.size() / q.recordBytes;
            // Past the last record the unit answers its empty entry (a
            // location or user number of 0): that is how the tool learns
            // where the counties and accounts end. Past the table it refuses.
            if (index >= q.tableEntries)
                return Status(kProcessingError);
            if (index >= count)
                return Bytes(std::vector<uint8_t>(q.recordBytes, 0));
            const auto from = it->second.begin() + ptrdiff_t(index * q.recordBytes);
            return Bytes(std::vector<uint8_t>(from, from + ptrdiff_t(q.recordBytes)));
        }
        return std::nullopt;
    }
    if (const WholeSection* s = FindWhole(c, false)) {
        const auto it = sections_.find(s->query);
        return it == sections_.end() ? Status(kProcessingError) : Bytes(it->second);
    }
    if (c == kQueryUsers) {
        // Asked for scrambled, like the accounts are written.
        if (!r.scrambled || p.size() < 4)
            return Status(kPayloadError);
        // Unlike the program command, the query reads both fields as full 16-bit values, and the
        // slot limit below rejects large ones.
        const size_t start = bytes::be16(p, 0);
        const size_t count = bytes::be16(p, 2);
        const auto it = sections_.find(kQueryUsers);
        if (it == sections_.end() || count == 0 || start + count > kUserSlots)
            return Status(kProcessingError);
        const std::vector<uint8_t>& stored = it->second;
        // The reply has the layout of the program payload without its 4 range bytes: start 0 and
        // count 1 give kUserHead + kUserSlot bytes, any other start gives slots only.
        std::vector<uint8_t> out;
        if (start == 0)
            out.assign(stored.begin(), stored.begin() + kUserHead);
        const auto from = stored.begin() + ptrdiff_t(kUserHead + start * kUserSlot);
        out.insert(out.end(), from, from + ptrdiff_t(count * kUserSlot));
        return Bytes(std::move(out));
    }
    return std::nullopt;
}

// Reads back what group 13 wrote. The generation plays no part; the older network settings query
// is told apart by its payload alone.
std::optional<StoreReply> ConfigStore::handleBoard(const StoreRequest& r, bool)
{
    const std::span<const uint8_t> p = r.payload;
    const uint32_t c = r.command;
    // The older network settings query shares its identifier with the SNMP
    // query; only it carries a payload (4 zero bytes).
    if (c == kQuerySnmp && !p.empty()) {
        // The two queries cannot collide in storage: this reply is kept in older_, the SNMP copy
        // in board_ under the same identifier.
        const auto it = older_.find(kQuerySnmp);
        return it == older_.end() ? Status(kProcessingError) : Bytes(it->second);
    }
    const BoardCopy* b = FindBoard(c, false);
    if (!b)
        return std::nullopt;
    const auto it = board_.find(b->query);
    // Returned only as far as it was written, which may be less than maxBytes; the request's
    // payload is ignored.
    if (!b->list)
        return it == board_.end() ? Status(kProcessingError) : Bytes(it->second);
    if (p.size() < 8)
        return Status(kProcessingError);
    const size_t length = bytes::be32(p, 0);
    const size_t offset = bytes::be32(p, 4);
    if (length == 0 || length > kMaxReplyBytes || offset + length > b->maxBytes)
        return Status(kProcessingError);
    // Bytes never written read as zeros: a list never programmed holds no entries.
    std::vector<uint8_t> out(length, 0);
    // With 100 bytes stored, offset 96 and length 16 copy 4 bytes and leave 12 zeros. The offset
    // test also keeps the subtraction from wrapping below zero.
    if (it != board_.end() && offset < it->second.size()) {
        const size_t n = std::min(length, it->second.size() - offset);
        std::copy_n(it->second.begin() + ptrdiff_t(offset), n, out.begin());
    }
    return Bytes(std::move(out));
}

// Writes the form fromJson() reads; the two must change together. `older` only sets the generation
// tag, and all three maps are written either way.
QByteArray ConfigStore::toJson(bool older) const
{
    QJsonObject root;
    root.insert(QStringLiteral("generation"), older ? QStringLiteral("older") : QStringLiteral("current"));
    root.insert(QStringLiteral("stores"), MapJson(sections_));
    root.insert(QStringLiteral("older"), MapJson(older_));
    root.insert(QStringLiteral("board"), MapJson(board_));
    root.insert(QStringLiteral("endMarkerPayload"), HexText(endMarkerPayload_));
    QJsonObject counters;
    counters.insert(QStringLiteral("endMarker"), counters_.endMarker);
    counters.insert(QStringLiteral("scte18Close"), counters_.scte18Close);
    counters.insert(QStringLiteral("flashStore"), counters_.flashStore);
    counters.insert(QStringLiteral("userDefaults"), counters_.userDefaults);
    root.insert(QStringLiteral("counters"), counters);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool ConfigStore::fromJson(const QByteArray& json, bool older, QString* error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (!doc.isObject()) {
        if (error)
            *error =
                parse.error != QJsonParseError::NoError ? parse.errorString() : QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    const QString generation = root.value(QStringLiteral("generation")).toString();
    if (generation != QLatin1String(older ? "older" : "current")) {
        if (error)
            *error = QStringLiteral("written for generation \"%1\", the unit is %2")
                         .arg(generation, QLatin1String(older ? "older" : "current"));
        return false;
    }
    ConfigStore next;
    if (!MapFromJson(root.value(QStringLiteral("stores")), next.sections_, "stores", error) ||
        !MapFromJson(root.value(QStringLiteral("older")), next.older_, "older", error) ||
        !MapFromJson(root.value(QStringLiteral("board")), next.board_, "board", error))
        return false;
    const QJsonValue marker = root.value(QStringLiteral("endMarkerPayload"));
    if (!marker.isUndefined()) {
        const auto bytes = marker.isString() ? HexValue(marker.toString()) : std::nullopt;
        if (!bytes) {
            if (error)
                *error = QStringLiteral("\"endMarkerPayload\" is not hexadecimal");
            return false;
        }
        next.endMarkerPayload_ = *bytes;
    }
    const QJsonObject counters = root.value(QStringLiteral("counters")).toObject();
    next.counters_.endMarker = counters.value(QStringLiteral("endMarker")).toInt();
    next.counters_.scte18Close = counters.value(QStringLiteral("scte18Close")).toInt();
    next.counters_.flashStore = counters.value(QStringLiteral("flashStore")).toInt();
    next.counters_.userDefaults = counters.value(QStringLiteral("userDefaults")).toInt();

    sections_ = std::move(next.sections_);
    older_ = std::move(next.older_);
    board_ = std::move(next.board_);
    counters_ = next.counters_;
    endMarkerPayload_ = std::move(next.endMarkerPayload_);
    return true;
}

bool ConfigStore::loadDefaults(bool older, QString* error)
{
    // The built-in text goes through the same checks as a file, including the generation tag.
    return fromJson(QByteArray(older ? kDefaultOlderState : kDefaultCurrentState), older, error);
}

bool ConfigStore::save(const QString& path, bool older, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the previous file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toJson(older)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// A file that cannot be opened or parsed leaves the store as it was.
bool ConfigStore::load(const QString& path, bool older, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return fromJson(file.readAll(), older, error);
}

namespace detail {

namespace {

StoreRequest StoreRequestOf(const Request& r)
{
    return StoreRequest{r.command, r.parameter, r.scrambled, r.legacy, std::span<const uint8_t>(r.payload)};
}

}  // namespace

std::optional<Outcome> ConfigStoreCommands::answer(const Call& call)
{
    const bool older = opt_.generation == Generation::Older;
    const StoreRequest request = StoreRequestOf(call.request);
    const uint8_t group = GroupOf(call.command());
    if ((group == 13 || group == 14) && !HasNetworkBoard(opt_)) {
        // Refused when it is a command the store would answer, were the board there.
        ConfigStore probe;
        if (probe.handle(request, older))
            return Answer(status::kProcessingError);
        return std::nullopt;
    }
    auto stored = store_.handle(request, older);
    if (!stored)
        return std::nullopt;
    return Answer(stored->status, std::move(stored->payload));
}

void ConfigStoreCommands::addRows(HandlerTable& table)
{
    namespace cmd = link::cmd;
    // The IP address and the flash store go out from the IP settings button
    // with parameter 0; the user accounts reset on a direct serial line too.
    auto freeWhen = [](const Call& c) {
        const uint32_t command = c.command();
        return command == cmd::kNetSetIpAddress.value || command == cmd::kNetStoreFiles.value ||
               (command == cmd::kUserAccountDefaults.value && c.link == Link::Serial);
    };
    for (const uint8_t group : {4, 5, 13, 14})
        table.addGroup(group,
                       Row([this](const Call& c) { return answer(c); }).afterCanned().withoutSessionWhen(freeWhen));
}

}  // namespace detail

}  // namespace tempesta::sim
