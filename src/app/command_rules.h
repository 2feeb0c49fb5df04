// Which main-window commands the current employee may use: the rights rules of the
// menus and toolbar, as a plain function of the rights and the installation.
#pragma once

#include "db/main_data.h"

namespace velaris::app {

struct CommandAvailability {
    bool settingsMenu = false;  // "&Настройки": administrator
    bool referenceMenu = false; // "С&правочники": administrator on the central installation
    bool accounting1C = false;  // "&1С Бухгалтерия": central installation
    bool warehouseMenu = false; // "&Склад": warehouse right
    bool simpleStock = false;   // "Скл&ад" of the reference menu: when "&Склад" is not shown
    bool invoices = false;      // "&Счета", toolbar "Счета" and "Нов.изделие": invoices right
};

CommandAvailability commandAvailability(const db::Rights& rights, bool central);

} // namespace velaris::app
