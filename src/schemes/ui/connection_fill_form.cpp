/*
 * Builds a window with three buttons and a log, and runs one generator pass per click on the
 * calling thread. The generator reports through a GenerationLog callback, which appends each line
 * and lets the window repaint.
 */
#include "schemes/ui/connection_fill_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calc/connection_generator.h"
#include "db/guarded.h"

namespace velaris::schemes::ui {

TCrConForm::TCrConForm(db::Engine& engine, Messages& messages, QWidget* parent)
    : QWidget(parent), engine_(engine), messages_(messages)
{
    setWindowTitle(QStringLiteral("Заполнение соединенй"));
    log_ = new QPlainTextEdit;
    log_->setReadOnly(true);
    auto* row = new QHBoxLayout;
    // In the order of enum Pass, because the index is cast to Pass on a click and button() looks
    // buttons up by it.
    const QString captions[3] = {QStringLiteral("Создание соединений"), QStringLiteral("Создать цветные"),
                                 QStringLiteral("Цветные системы")};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QPushButton(captions[i]);
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { run(Pass(i)); });
        row->addWidget(buttons_[i]);
    }
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log_, 1);
    layout->addLayout(row);
    resize(640, 420);
}

bool TCrConForm::run(Pass pass)
{
    // The log callback processes events during the pass, so an enabled button could start a second
    // pass inside the first.
    for (QPushButton* b : buttons_)
        b->setEnabled(false);
    calc::GenerationLog log;
    log.onLine = [this](const QString& line) {
        log_->appendPlainText(line);
        QApplication::processEvents();
    };
    const bool done = db::guarded(messages_, [&] {
        switch (pass) {
        case Pass::Fills:
            calc::CreateFillConnections(engine_, log);
            break;
        case Pass::Colours:
            calc::CreateColourConnections(engine_, log);
            break;
        case Pass::ColourSystems:
            calc::CreateColourSystems(engine_, log);
            break;
        }
    });
    // Reached after a failed pass as well, since guarded reports the failure through its result.
    for (QPushButton* b : buttons_)
        b->setEnabled(true);
    return done;
}

} // namespace velaris::schemes::ui
