// Posting what a user is still typing into a grid cell before the grid's rows are
// written, so closing a window never drops the last edit.
#pragma once

class QAbstractItemView;

namespace velaris::app {

void commitOpenEditor(QAbstractItemView* view);

} // namespace velaris::app
