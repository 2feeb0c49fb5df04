// Colours (TColorForm, "Цвета") and colour groups of articles (TChnClrForm,
// "Цветовые группы элементов"), and interchangeable articles (TArtChnForm,
// "Взаимозаменяемые комплектующие").
#pragma once

#include <QColor>
#include <functional>

#include "catalogue/colour_service.h"
#include "catalogue/ui/record_editor.h"

// Declares three catalogue windows on one common base, each built from the database engine and a
// message sink. Every window publishes its widgets through const getters and its commands as plain
// public methods, so calling code can fill in a field and then invoke the command that acts on it.
// The colour and colour group windows also keep vectors of the records they work with, while the
// interchangeable articles window holds nothing but its widgets.
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace velaris::catalogue {

class TColorForm : public CatalogueWindow {
    Q_OBJECT
public:
    TColorForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    QLineEdit* name() const { return name_; }
    void addColour();
    void storeCurrent();
    void chooseColour();
    void deleteCurrent();
    // The colour dialog; by default QColorDialog.
    std::function<QColor(QColor)> askColour;

private:
    void reload(int select = 0);
    Colour* current();

    QTableWidget* grid_;
    QLineEdit* name_;
    // Held by value, so a Colour pointer taken from this vector is invalidated once the vector is
    // refilled or grows.
    std::vector<Colour> colours_;
};

class TChnClrForm : public CatalogueWindow {
    Q_OBJECT
public:
    TChnClrForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);
    QTableWidget* groups() const { return groups_; }
    QTableWidget* members() const { return members_; }
    QLineEdit* groupName() const { return name_; }
    QComboBox* article() const { return article_; }
    QComboBox* colour() const { return colour_; }
    void addGroup();
    void renameGroup();
    void deleteGroup();
    void addMember();
    void removeMember();

protected:
    // Of the three windows only this one overrides the closing hook of the base class.
    bool mayClose() override;

private:
    void reload(int select = 0);
    void showMembers();
    int currentGroup() const;

    QTableWidget* groups_;
    QTableWidget* members_;
    QLineEdit* name_;
    QComboBox* article_;
    QComboBox* colour_;
    std::vector<ColourGroup> groupRows_;
    // Kept apart from groupRows_, because the members belong to a single selected group.
    std::vector<GroupMember> memberRows_;
};

class TArtChnForm : public CatalogueWindow {
    Q_OBJECT
public:
    TArtChnForm(db::Engine& engine, Messages& messages, QWidget* parent = nullptr);
    QComboBox* mainArticle() const { return main_; }
    QComboBox* candidate() const { return candidate_; }
    QListWidget* replacementList() const { return list_; }
    void addPair();
    void removePair();

private:
    void showMain();

    QComboBox* main_;
    QComboBox* candidate_;
    QListWidget* list_;
};

} // namespace velaris::catalogue
