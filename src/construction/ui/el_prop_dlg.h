// "Свойства элемента": article, kind, end points and arc of the selected elements,
// each value shown only when all of them agree.
#pragma once

#include <QDialog>
#include <functional>
#include <utility>
#include <vector>

#include "construction/edit_dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velaris {
class Messages;
}

namespace velaris::ui {

// What the dialog reads from the catalogue.
struct TElPropSource {
    std::vector<std::pair<int, QString>> Kinds; // TypeNum, TypeName
    // The system's visible articles of a kind.
    std::function<QStringList(int kind)> Articles;
    // The default article of a kind, empty when there is none.
    std::function<QString(int kind)> DefaultArticle;
};

class TElPropDlg : public QDialog {
    Q_OBJECT
public:
    TElPropDlg(const TElementProperties& values, TElPropSource source, Messages& messages, QWidget* parent = nullptr);

    // After "Да": the values to apply; none after a conversion error or cancel.
    std::optional<TElementPropertiesEntry> Entry;

    QComboBox* ArtiklBox;
    QComboBox* TypBox;
    QLineEdit *X1Edit, *Y1Edit, *X2Edit, *Y2Edit, *REdit, *ArcEdit;
    QCheckBox* More180Box;
    QCheckBox* ClockWBox;
    QLabel* NoteLabel;
    QPushButton* ShtulpBtn;
    QPushButton* OkButton;
    QPushButton* HelpButton; // "&Помощь"

    void accept() override;

private:
    void fillArticles(int kind, const QString& current);
    void recalcHeight();
    void recalcRadius();
    double chord(bool* ok) const;

    TElPropSource source_;
    Messages& messages_;
    bool fills_ = false;
};

} // namespace velaris::ui
