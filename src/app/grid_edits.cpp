/*
 * Commits the focused cell editor of a view through its protected commitData slot; without an open
 * editor nothing happens.
 */
#include "app/grid_edits.h"

#include <QAbstractItemView>
#include <QApplication>

namespace velaris::app {

void commitOpenEditor(QAbstractItemView* view)
{
    QWidget* editor = QApplication::focusWidget();
    if (editor && editor != view && view->isAncestorOf(editor))
        QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
}

} // namespace velaris::app
