// "Заполнение соединенй" (TCrConForm): the log filling the window and the three passes
// "Создание соединений", "Создать цветные" and "Цветные системы".
#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace velaris {
class Messages;
}
namespace velaris::db {
class Engine;
}

namespace velaris::schemes::ui {

class TCrConForm : public QWidget {
    Q_OBJECT
public:
    enum class Pass { Fills, Colours, ColourSystems };
    TCrConForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);

    // Runs a pass, its log lines appearing as they come; false when it failed (nothing kept).
    bool run(Pass pass);
    QPlainTextEdit* log() const { return log_; }
    QPushButton* button(Pass pass) const { return buttons_[int(pass)]; }

private:
    db::Engine& engine_;
    Messages& messages_;
    QPlainTextEdit* log_;
    QPushButton* buttons_[3];
};

} // namespace velaris::schemes::ui
