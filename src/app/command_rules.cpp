/*
 * Combines the rights and the installation flag without touching a widget; simpleStock is true
 * exactly when warehouseMenu is false.
 */
#include "app/command_rules.h"

namespace velaris::app {

CommandAvailability commandAvailability(const db::Rights& rights, bool central)
{
    CommandAvailability a;
    a.settingsMenu = rights.administrator;
    a.referenceMenu = rights.administrator && central;
    a.accounting1C = central;
    a.warehouseMenu = rights.warehouse;
    a.simpleStock = !a.warehouseMenu;
    a.invoices = rights.invoices;
    return a;
}

} // namespace velaris::app
