// The window "Системные данные": every SysIni setting in a grid and the paths and
// employee name of this computer. Everything is written when the window closes.
#pragma once

#include "platform/registry.h"

#include <QDialog>

class QFormLayout;
class QLineEdit;
class QSqlTableModel;
class QTableView;

namespace velaris::db {
class TMainData;
}

namespace velaris::app {

class TSysDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TSysDataForm(db::TMainData& data, QWidget* parent = nullptr);

    QTableView* view() const { return view_; }
    QSqlTableModel* model() const { return model_; }
    QLineEdit* employerEdit() const { return employer_; }
    QLineEdit* basePathEdit() const { return basePath_; }
    QLineEdit* bookeepPathEdit() const { return bookeepPath_; }
    QLineEdit* archivePathEdit() const { return archivePath_; }
    QLineEdit* tempPathEdit() const { return tempPath_; }

    void done(int result) override;

private:
    QLineEdit* pathRow(QFormLayout* form, const QString& label, Hive hive, const char* value, bool browse);

    db::TMainData& data_;
    QSqlTableModel* model_;
    QTableView* view_;
    QLineEdit* employer_;
    QLineEdit* basePath_;
    QLineEdit* bookeepPath_;
    QLineEdit* archivePath_;
    QLineEdit* tempPath_;
    QString employerWas_;
    QString bookeepWas_;
};

} // namespace velaris::app
