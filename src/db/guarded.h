// The command boundary: runs one user command and shows why it could not proceed
// instead of letting the error escape into the event loop.
#pragma once

#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

#include <exception>
#include <utility>

namespace velaris::db {

// Returns false when the command failed (the reason was shown).
template <class F>
bool guarded(Messages& messages, F&& command)
{
    try {
        std::forward<F>(command)();
        return true;
    } catch (const UserError& e) {
        messages.error(e.text());
    } catch (const db::DbError& e) {
        messages.error(QStringLiteral("Ошибка базы данных: ") + e.text());
    } catch (const std::exception& e) {
        messages.error(QStringLiteral("Ошибка: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace velaris::db
