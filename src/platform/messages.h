// The one way core code informs the user and asks questions. The desktop program
// answers with message boxes, velaris-cli with stderr and fixed answers, tests with
// scripted answers; silent (batch) runs record what they would have shown.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>

namespace velaris {

enum class Answer { Yes, No, Retry, Cancel };

class Messages {
public:
    virtual ~Messages() = default;
    virtual void inform(const QString& text, const QString& caption = {}) = 0;
    virtual void warn(const QString& text, const QString& caption = {}) = 0;
    virtual void error(const QString& text, const QString& caption = {}) = 0;
    // Yes/No question; the default caption of confirmations is "Подтверждение".
    virtual bool askYesNo(const QString& text, const QString& caption = QStringLiteral("Подтверждение")) = 0;
    // A Yes/No question whose usual answer is Yes (creating missing tables, loading the
    // demo data): a message box proposes "Да" as its default button.
    virtual bool offer(const QString& text, const QString& caption = QStringLiteral("Подтверждение"))
    {
        return askYesNo(text, caption);
    }
    // Retry/Cancel question; true means Retry.
    virtual bool askRetryCancel(const QString& text, const QString& caption = QStringLiteral("Ошибка")) = 0;
    // A Yes/No question whose Yes loses data. Whoever cannot ask a person answers No.
    virtual bool askLoss(const QString& text, const QString& caption = QStringLiteral("Ошибка"))
    {
        return askYesNo(text, caption);
    }
};

// Records every text and answers questions from a queue (then with a default).
// Used by tests and by silent runs, which show nothing.
class RecordingMessages : public Messages {
public:
    explicit RecordingMessages(bool defaultYes = true, bool defaultRetry = false)
        : defaultYes_(defaultYes), defaultRetry_(defaultRetry)
    {
    }

    void inform(const QString& text, const QString& = {}) override { shown.append(text); }
    void warn(const QString& text, const QString& = {}) override { shown.append(text); }
    void error(const QString& text, const QString& = {}) override { shown.append(text); }
    bool askYesNo(const QString& text, const QString& = {}) override
    {
        asked.append(text);
        return next(defaultYes_);
    }
    bool askRetryCancel(const QString& text, const QString& = {}) override
    {
        asked.append(text);
        return next(defaultRetry_);
    }
    // Only a scripted Yes loses data.
    bool askLoss(const QString& text, const QString& = {}) override
    {
        asked.append(text);
        return next(false);
    }

    void script(std::initializer_list<bool> answers) { answers_.insert(answers_.end(), answers); }

    QStringList shown; // informations, warnings and errors, in order
    QStringList asked; // questions, in order

private:
    bool next(bool fallback)
    {
        if (answers_.empty())
            return fallback;
        bool a = answers_.front();
        answers_.pop_front();
        return a;
    }
    bool defaultYes_;
    bool defaultRetry_;
    std::deque<bool> answers_;
};

// Prints on stderr and answers every question with fixed answers (velaris-cli): a
// question whose Yes loses data is answered Yes only with `acceptLoss`.
class StderrMessages : public Messages {
public:
    explicit StderrMessages(bool answerYes = true, bool acceptLoss = false)
        : answerYes_(answerYes), acceptLoss_(acceptLoss)
    {
    }
    void inform(const QString& text, const QString& caption = {}) override;
    void warn(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    bool askYesNo(const QString& text, const QString& caption = {}) override;
    bool askRetryCancel(const QString& text, const QString& caption = {}) override;
    bool askLoss(const QString& text, const QString& caption = {}) override;

private:
    bool answerYes_;
    bool acceptLoss_;
};

} // namespace velaris
