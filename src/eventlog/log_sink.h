#pragma once
// Where rendered log text goes. The event log file takes each line as soon as
// it is complete; tests and the command line collect the text in memory.
// All text is 8-bit; every line the renderers write ends with CR LF.
#include <string>
#include <string_view>

namespace tempesta::eventlog {

inline constexpr std::string_view kCrLf = "\r\n";
// Starts every rendered record and every download heading: CR LF, 80 '*', CR LF.
inline constexpr std::string_view kRecordSeparator =
    "\r\n********************************************************************************\r\n";

class LogSink {
public:
    virtual ~LogSink() = default;
    // One complete piece: a whole line with its CR LF, or the separator.
    virtual void append(std::string_view text) = 0;
};

class StringSink final : public LogSink {
public:
    void append(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }
    std::string& text() { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

}  // namespace tempesta::eventlog
