/*
 * Shows every message as a blocking box and turns the button pressed into a bool. All calls share
 * the same path: `parent()` picks the owner window, `captionOr` replaces an empty caption and
 * `lines` converts the breaks.
 */
#include "app/message_boxes.h"

#include "app/app_info.h"

#include <QApplication>
#include <QMessageBox>

namespace velaris::app {

namespace {
QString captionOr(const QString& caption) { return caption.isEmpty() ? applicationTitle() : caption; }

// The spec's texts break lines with "\r" (a Windows habit); a box shows "\n".
QString lines(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char('\n')); }
} // namespace

// Looked up on each call, so without a fixed parent the owner follows the window active at that
// moment.
QWidget* MessageBoxes::parent() const { return parent_ ? parent_ : QApplication::activeWindow(); }

void MessageBoxes::inform(const QString& text, const QString& caption)
{
    QMessageBox::information(parent(), captionOr(caption), lines(text));
}

void MessageBoxes::warn(const QString& text, const QString& caption)
{
    QMessageBox::warning(parent(), captionOr(caption), lines(text));
}

void MessageBoxes::error(const QString& text, const QString& caption)
{
    QMessageBox::critical(parent(), captionOr(caption), lines(text));
}

// No is the default button, so a stray Enter gives false, as does Esc.
bool MessageBoxes::askYesNo(const QString& text, const QString& caption)
{
    return QMessageBox::question(parent(), captionOr(caption), lines(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Unlike `askYesNo`, Enter accepts here; Esc still gives false.
bool MessageBoxes::offer(const QString& text, const QString& caption)
{
    return QMessageBox::question(parent(), captionOr(caption), lines(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool MessageBoxes::askRetryCancel(const QString& text, const QString& caption)
{
    return QMessageBox::warning(parent(), captionOr(caption), lines(text), QMessageBox::Retry | QMessageBox::Cancel,
                                QMessageBox::Retry) == QMessageBox::Retry;
}

} // namespace velaris::app
