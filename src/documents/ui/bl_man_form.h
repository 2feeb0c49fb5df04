// The letterhead catalogue TBlManForm ("Бланки"): name, size, department, whether
// other departments may use it, the firm's details and the picture.
#pragma once

#include <QWidget>
#include <functional>

#include "documents/letterheads.h"

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace velaris {
class Messages;
}

namespace velaris::documents {

class TBlManForm : public QWidget {
    Q_OBJECT
public:
    enum Column { cNo, cName, cWidth, cHeight, cDefDep, cOtherDep };
    TBlManForm(db::Engine& engine, Messages& messages, int department, QWidget* parent = nullptr);

    QTableWidget* grid() const { return grid_; }
    QPlainTextEdit* details() const { return details_; }
    QLabel* picture() const { return picture_; }
    const std::vector<Letterhead>& rows() const { return rows_; }
    void addLetterhead();
    void loadPicture(const QString& file);
    void refresh();
    bool changed() const { return changed_; }

    // The picture file to load (empty: cancelled); by default a file dialog.
    std::function<QString()> choosePicture;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillRow(int row);
    void storeRow(int row);
    void showCurrent();

    db::Engine& engine_;
    Messages& messages_;
    int department_;
    QTableWidget* grid_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QLabel* picture_ = nullptr;
    std::vector<Letterhead> rows_;
    bool filling_ = false;
    bool changed_ = false;
};

} // namespace velaris::documents
