// The about box "О программе": the program's name, version and maker.
#pragma once

#include <QDialog>

namespace velaris::app {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

} // namespace velaris::app
