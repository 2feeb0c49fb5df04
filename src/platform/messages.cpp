/*
 * Answers without a person at the keyboard: each text goes to stderr, and each question is printed
 * together with the reply the constructor flags fix for it, so a log shows what was decided.
 */
#include "platform/messages.h"

#include <cstdio>

namespace velaris {

namespace {
void print(const QString& text)
{
    // The UTF-8 bytes belong to a temporary that lives until the end of this statement, so the
    // pointer must not be kept.
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}
} // namespace

void StderrMessages::inform(const QString& text, const QString&) { print(text); }
void StderrMessages::warn(const QString& text, const QString&) { print(text); }
void StderrMessages::error(const QString& text, const QString&) { print(text); }

bool StderrMessages::askYesNo(const QString& text, const QString&)
{
    print(text + (answerYes_ ? QStringLiteral(" — Да") : QStringLiteral(" — Нет")));
    return answerYes_;
}

bool StderrMessages::askLoss(const QString& text, const QString&)
{
    print(text + (acceptLoss_ ? QStringLiteral(" — Да (--accept-loss)")
                              : QStringLiteral(" — Нет (данные сохранены; --accept-loss отвечает «Да»)")));
    return acceptLoss_;
}

bool StderrMessages::askRetryCancel(const QString& text, const QString&)
{
    // A headless run never retries: retrying would repeat the same failure forever.
    print(text + QStringLiteral(" — Отменить"));
    return false;
}

} // namespace velaris
