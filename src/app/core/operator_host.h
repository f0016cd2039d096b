#pragma once
// What an operation needs from the person at the keyboard: message boxes and
// file choices. The window supplies real dialogs; tests and the command line
// supply scripted answers, so every operation runs headless.
#include <QString>
#include <QStringList>
#include <deque>

namespace tempesta::app {

class OperatorHost {
public:
    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Icon { Information, Warning, Error, Question };

    virtual ~OperatorHost() = default;
    virtual Answer message(const QString& title, const QString& text, Buttons buttons, Icon icon) = 0;
    // Empty string when the operator cancels.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& folder) = 0;
};

// Answers from a queue and records every message shown; for tests.
class ScriptedHost : public OperatorHost {
public:
    struct Shown {
        QString title, text;
    };
    std::deque<Answer> answers;      // taken in order; empty -> Ok / Yes
    std::deque<QString> fileNames;   // taken in order; empty -> cancel
    std::vector<Shown> shown;

    Answer message(const QString& title, const QString& text, Buttons buttons, Icon) override
    {
        shown.push_back({title, text});
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return nextFile(); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return nextFile(); }

private:
    QString nextFile()
    {
        if (fileNames.empty())
            return {};
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
};

}  // namespace tempesta::app
