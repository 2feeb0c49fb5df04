// What the main window asks of the active construction editor: the commands of the
// editor toolbar and of the "&Редактор" menu, and the state those controls show.
// The editor window implements this interface; the main window finds it on the
// active child window and acts on nothing else. It lives with the editor, so that
// the editor needs nothing of the application around it.
#pragma once

#include <functional>

#include <QWidget>

namespace velaris {

enum class EditorCommand {
    Calculate,         // "Расчет изделия"
    Undo,              // "Отмена действия", "Отмена"
    SplitVertical,     // "Разделить по вертикали"
    SplitHorizontal,   // "Разделить по горизонтали"
    RemoveSplit,       // "Удалить разделение"
    DeleteElement,     // "Удалить элемент", "Удалить"
    ElementProperties, // "Свойства элемента"
    JointProperties,   // "Свойства соединения"
    Reinforcement,     // "Арматура/втавка"
    Fittings,          // "Фурнитура"
    SplitProfile,      // "Разделить профиль на два"
    JoinProfiles,      // "Соединить два профиля в один"
    EqualizeGeometric, // "Уравнять проемы геометрически"
    EqualizeLight,     // "Уравнять проемы по световому потоку"
    MosquitoNets,      // "Москитные сетки"
    GlazingBars,       // "Раскладка в стеклопакет"
    AddTypicalScheme,  // "&Добавить типовую схему"
    ProfileSystem,     // "Система профилей"
};

class EditorCommands {
public:
    virtual ~EditorCommands() = default;

    virtual void runCommand(EditorCommand command) = 0;
    virtual bool canUndo() const = 0;

    virtual bool dimensionLines() const = 0; // "Размерные линии"
    virtual void setDimensionLines(bool on) = 0;
    virtual bool sashMotion() const = 0; // "Движение створок"
    virtual void setSashMotion(bool on) = 0;
    virtual int zoom() const = 0; // percent
    virtual void setZoom(int percent) = 0;

    // The editor calls `listener` whenever its undo state, modes or zoom change, so
    // the main window can refresh its controls. One listener; a new one replaces it.
    virtual void setCommandsListener(std::function<void()> listener) = 0;
};

// The editor behind a child window's widget, or nullptr when it is none.
inline EditorCommands* editorCommandsOf(QWidget* widget) { return dynamic_cast<EditorCommands*>(widget); }

} // namespace velaris
