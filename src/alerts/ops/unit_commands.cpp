#include "alerts/ops/unit_commands.h"

#include "common/bytes.h"
#include "common/factory.h"

#include <QStringList>
#include <algorithm>

namespace tempesta::alerts {

namespace {

constexpr uint8_t kFsk1562 = 0;
constexpr uint8_t kFsk2083 = 255;
constexpr uint8_t kFskPreamble = 171;
constexpr size_t kMaskItems = 32;
constexpr uint8_t kInitConfirmSeparator = 0x1C;
constexpr char kInitConfirmSetting[] = "config.init.confirm";
constexpr int kGpiFirstCode = 60;
constexpr int kGpiLastCode = 64;
constexpr int kBootLoaderTextCode = 8;

std::vector<uint8_t> Be16(int value)
{
    std::vector<uint8_t> p(2);
    bytes::setBe16(std::span<uint8_t>(p), 0, uint16_t(value));
    return p;
}

void Append(std::vector<uint8_t>& to, std::string_view text) { to.insert(to.end(), text.begin(), text.end()); }

}  // namespace

uint32_t CheckListMask(std::span<const bool> checked)
{
    if (checked.size() > kMaskItems)
        return 0;
    uint32_t mask = 0;
    for (size_t i = 0; i < checked.size(); ++i)
        if (checked[i])
            mask |= 1u << i;
    return mask;
}

std::vector<uint8_t> TonePayload(Tone tone)
{
    switch (tone) {
    case Tone::Fsk1562:
        return {kFsk1562};
    case Tone::Fsk2083:
        return {kFsk2083};
    case Tone::FskPreamble:
        return {kFskPreamble};
    default:
        return {};
    }
}

std::vector<uint8_t> SectionPayload(int sectionNumber) { return Be16(sectionNumber); }

std::vector<uint8_t> RecordStartPayload(int sectionNumber, uint8_t sourceCode)
{
    return {0, uint8_t(sectionNumber), 0, sourceCode, 0, sectionNumber == 1 ? kRecordTailEas : kRecordTailUser};
}

std::vector<uint8_t> AudioTestPayload(int itemIndex, uint32_t outputMask)
{
    return {uint8_t(itemIndex + 1), uint8_t(outputMask & 0xFF), uint8_t((outputMask >> 8) & 0xFF), 0};
}

std::vector<uint8_t> CgTestPayload(CgMode mode, CgSelection selection, bool attentionTone, uint32_t outputMask,
                                   const QString& text)
{
    std::vector<uint8_t> p{uint8_t(mode),
                           uint8_t(selection == CgSelection::InternalOnly ? 1 : 0),
                           uint8_t(attentionTone ? 1 : 0),
                           0,
                           uint8_t((outputMask >> 8) & 0xFF),
                           uint8_t(outputMask & 0xFF)};
    const std::vector<uint8_t> unitText = UnitTextBytes(text);
    auto first = [&](size_t n) {
        p.insert(p.end(), unitText.begin(), unitText.begin() + ptrdiff_t(std::min(n, unitText.size())));
    };
    switch (mode) {
    case CgMode::AlignmentPage:
        p.insert(p.end(), {0, 0});
        break;
    case CgMode::Caption:
        first(kCgCaptionChars);
        break;
    case CgMode::Crawl:
        first(kCgCrawlChars);
        break;
    }
    p.push_back(0);
    return p;
}

std::vector<uint8_t> GpiTextCommand(int code)
{
    std::vector<uint8_t> p;
    Append(p, std::to_string(code));
    Append(p, "  ");
    return p;
}

QString GpiVersionFromReply(std::span<const uint8_t> reply)
{
    QString kept;
    for (const uint8_t c : reply)
        if (c >= 32 && c <= 126)
            kept += QChar(c);
    const QLatin1String word("VERSION");
    const qsizetype at = kept.indexOf(word);
    if (reply.empty() || at < 0)
        return QStringLiteral("ERROR");
    return kept.mid(at + word.size() + 1);
}

QString GpiStatesFromReply(std::span<const uint8_t> reply)
{
    const auto it = std::find_if(reply.begin(), reply.end(), [](uint8_t c) { return c >= 48 && c <= 70; });
    if (it == reply.end())
        return QStringLiteral("ERROR");
    // The usual nibble reading: the seven punctuation characters between "9"
    // and "A" fall out of it as 3 to 9, never past the four bits shown.
    int digit = *it - '0';
    if (digit > 9)
        digit -= 7;
    QStringList bits;
    for (int b = 0; b < 4; ++b)
        bits << ((digit >> b) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
    return bits.join(QStringLiteral(", "));
}

std::vector<uint8_t> GpiQueryItemPayload(int numericBox)
{
    return GpiTextCommand(numericBox >= kGpiFirstCode && numericBox <= kGpiLastCode ? numericBox : kGpiFirstCode);
}

std::vector<uint8_t> AudioFileInfoPayload(int numericBox)
{
    return Be16(numericBox >= 0 && numericBox <= 3 ? numericBox : 0);
}

std::vector<uint8_t> InitConfigConfirmation()
{
    // The text the unit's firmware expects comes with the factory values;
    // without one, blanks go out and the unit refuses the wipe.
    std::string letters = factory::value(kInitConfirmSetting);
    letters.resize(7, ' ');
    std::vector<uint8_t> p(letters.begin(), letters.begin() + 4);
    p.push_back(kInitConfirmSeparator);
    p.insert(p.end(), letters.begin() + 4, letters.end());
    return p;
}

std::vector<uint8_t> GpiBootLoaderPayload(int numericBox, std::string_view text)
{
    std::vector<uint8_t> p{0, uint8_t(numericBox)};
    if (numericBox == kBootLoaderTextCode)
        Append(p, text);
    return p;
}

std::vector<uint8_t> FileWrapPayload(uint8_t startCode, uint8_t endCode, int numericBox, std::string_view text)
{
    std::vector<uint8_t> p{startCode, endCode};
    if (startCode == 1) {
        const auto n = Be16(numericBox);
        p.insert(p.end(), n.begin(), n.end());
    }
    Append(p, text);
    return p;
}

}  // namespace tempesta::alerts
