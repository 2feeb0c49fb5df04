// Messages of the desktop program: every text and question as a modal message box
// over the active window.
#pragma once

#include "platform/messages.h"

class QWidget;

namespace velaris::app {

class MessageBoxes : public Messages {
public:
    // Boxes are centred on `parent` (or on the active window when null).
    explicit MessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}

    void inform(const QString& text, const QString& caption = {}) override;
    void warn(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    bool askYesNo(const QString& text, const QString& caption = QStringLiteral("Подтверждение")) override;
    bool offer(const QString& text, const QString& caption = QStringLiteral("Подтверждение")) override;
    bool askRetryCancel(const QString& text, const QString& caption = QStringLiteral("Ошибка")) override;

private:
    QWidget* parent() const;
    QWidget* parent_;
};

} // namespace velaris::app
