// The central data module.
#include "db/main_data.h"

#include "db/engine.h"
#include "platform/messages.h"

namespace velaris::db {

namespace {

// Binds the free functions of the data layer to one connection, one current employee and one set
// of lock counts; most methods only pass these on. connect() has to come first for database work,
// because engine() throws SettingsUnavailable without a connection. logOn() then sets employee,
// which the rights query, the locks and new invoices use, and loadRunTimeValues() sets department,
// which newInvoice() uses. Window layouts and server passwords do not go through engine().
ServerAccount accountOf(const ConnectionTarget& target)
{
    return ServerAccount{target.host(), target.port(), target.databaseName(), target.user};
}

} // namespace

TMainData::TMainData(Messages& messages) : messages_(messages), registry_(&messages) {}

// Defined here because deleting the unique_ptr's Engine needs the complete type, which the header
// only declares.
TMainData::~TMainData() = default;

void TMainData::connect(std::unique_ptr<Engine> engine)
{
    engine_ = std::move(engine);
    // Hold counts describe rows of the previous database. If they were kept, set() would answer
    // AlreadyHeld for a record that has no lock row in the new one.
    locks_ = RecordLocks();
}

std::unique_ptr<Engine> TMainData::disconnect()
{
    // Only the counts are dropped; the rows stay in the database. A caller that wants them deleted
    // must call releaseAllLocks() while still connected.
    locks_ = RecordLocks();
    return std::move(engine_);
}

// Stricter than engine(), which tests only the pointer: an engine that is present but closed gives
// false here and is still returned there.
bool TMainData::isConnected() const { return engine_ && engine_->isOpen(); }

Engine& TMainData::engine() const
{
    if (!engine_)
        throw SettingsUnavailable();
    return *engine_;
}

void TMainData::loadRunTimeValues()
{
    department = readInt(key::Department);
    centralDepartment = readInt(key::CentralDepartment);
    warehouseDepartment = readInt(key::WarehouseDepartment);
    // Anything but the exact text "Нет" turns the drawing on, including an empty value.
    detailedDrawing = readText(key::DetailedDrawing) != QStringLiteral("Нет");
}

bool TMainData::loadRights()
{
    // Cleared before the query, so that neither a missing row nor an exception leaves the previous
    // employee's rights in force.
    rights = Rights();
    QSqlQuery q = engine().query(
        QStringLiteral("SELECT NewInv, PayInv, OtherInv, Whs, ChangeCac FROM Employer WHERE EmployName=:EmployName"),
        {{QStringLiteral("EmployName"), employee}});
    if (!q.next()) {
        messages_.warn(QStringLiteral("В меню Справочники -> Системные данные -> Сотрудник\n"
                                      "указанной фамилии и инициалов нет в списке сотрудников"));
        return false;
    }
    // A NULL column converts to 0 and so grants nothing.
    rights.invoices = q.value(0).toInt() > 0;
    rights.paidInvoices = q.value(1).toInt() > 0;
    rights.otherInvoices = q.value(2).toInt() > 0;
    rights.warehouse = q.value(3).toInt() > 0;
    rights.administrator = q.value(4).toInt() > 0;
    return true;
}

bool TMainData::logOn(const QString& name, const QString& password)
{
    const std::optional<QString> employeeName = checkEmployeePassword(engine(), name, password);
    // A failed attempt leaves the current employee and the rights as they were.
    if (!employeeName)
        return false;
    // Must be set before loadRights(), whose query looks the row up by this field.
    employee = *employeeName;
    loadRights();
    return true;
}

bool TMainData::changePassword(const QString& name, const QString& newPassword)
{
    return setEmployeePassword(engine(), name, newPassword);
}

// The db:: prefix is needed here and below: inside the class the plain name finds the member
// function, which hides the free one.
Setting TMainData::readSetting(const QString& key) const { return db::readSetting(engine(), key); }
QString TMainData::readText(const QString& key) const { return readSetting(key).text; }
int TMainData::readInt(const QString& key) const { return readSetting(key).integer; }
QDateTime TMainData::readDate(const QString& key) const { return readSetting(key).date; }

void TMainData::writeSetting(const QString& key, const QString& text, const QDateTime& date, int integer)
{
    db::writeSetting(engine(), key, text, date, integer);
}

LockResult TMainData::setLock(int record, int department, int kind)
{
    // The parameter hides the member department, so the lock is keyed by the record's department,
    // which may differ from the current one.
    return locks_.set(engine(), messages_, employee, record, department, kind);
}

void TMainData::clearLock(int record, int department, int kind)
{
    locks_.clear(engine(), employee, record, department, kind);
}

void TMainData::releaseAllLocks() { locks_.releaseAll(engine(), employee); }

QString TMainData::lockHolders() const { return db::lockHolders(engine()); }

int TMainData::newInvoice(int paymentKind, int wanted)
{
    // Here department is the member, so invoices are numbered in the current department and
    // loadRunTimeValues() must have run before.
    return db::newInvoice(engine(), messages_, department, employee, paymentKind, wanted);
}

int TMainData::nextShownNumber(int dep) const { return db::nextShownNumber(engine(), dep); }

bool TMainData::deleteProduct(int invoice, int dep, int product)
{
    return db::deleteProduct(engine(), invoice, dep, product);
}

bool TMainData::deleteInvoice(int invoice, int dep, bool withProducts)
{
    return db::deleteInvoice(engine(), invoice, dep, withProducts);
}

void TMainData::logDeletion(int kind, int invoice, int product, int dep)
{
    db::logDeletion(engine(), kind, invoice, product, dep);
}

void TMainData::markTableChanged(int tableNo) { db::markTableChanged(engine(), tableNo); }

int TMainData::completeClientNumbering() { return db::completeClientNumbering(engine()); }

bool TMainData::defaultArticle(int sysNo, int elementType, QString& artikl) const
{
    const std::optional<QString> found = db::defaultArticle(engine(), sysNo, elementType);
    if (!found)
        return false;
    artikl = *found;
    return true;
}

QStringList TMainData::systemPath(int sysNo) const { return db::systemPath(engine(), sysNo); }
QString TMainData::topGroupName(int sysNo) const { return db::topGroupName(engine(), sysNo); }

void TMainData::saveLayout(const QString& windowName, const WindowLayout& layout)
{
    db::saveLayout(registry_, windowName, layout);
}

std::optional<WindowLayout> TMainData::restoreLayout(const QString& windowName,
                                                     const std::vector<GridShape>& grids) const
{
    return db::restoreLayout(registry_, windowName, grids);
}

bool TMainData::storeServerPassword(const ConnectionTarget& target, const QString& password)
{
    return db::storeServerPassword(accountOf(target), password);
}

QString TMainData::readServerPassword(const ConnectionTarget& target) const
{
    return db::readServerPassword(accountOf(target));
}

} // namespace velaris::db
