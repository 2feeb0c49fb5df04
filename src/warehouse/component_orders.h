// Component orders to suppliers (OrdWhs, OrdWhsSp): numbering, states, the supplier
// choice, the working values of each line (rate of use, days left, norm, need),
// packages, "Пересчитать" and "Заполнить". The quantities of all articles are read
// with one grouped query each, never one query per article.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace velaris::db {
class Engine;
}

namespace velaris::warehouse {

namespace order_state {
inline constexpr int Preparing = 0; // "Готовится"
inline constexpr int Running = 1;   // "Выполняется"
inline constexpr int Done = 2;      // "Выполнен"
inline constexpr int Cancelled = 3; // "Отменен"
} // namespace order_state

// "Готовится", "Выполняется", "Выполнен"; any other value "Отменен".
QString orderStateText(int mad);

struct Order {
    int WhOrdNo = 0;
    int DepNo = 0;
    QDate OrdDat;
    QDateTime DateUpd;
    int Mad = order_state::Preparing;
    int Pst = 0; // supplier, a Clients.ClNum; 0 = none
    bool preparing() const { return Mad <= order_state::Preparing; }
};

struct OrderListRow {
    Order order;
    QString supplierName;
};

struct Supplier {
    int ClNum = 0;
    QString name;
};

// Every order ("Заказы на склад") with its supplier's name among the department's suppliers.
std::vector<OrderListRow> listOrders(db::Engine& engine, int department);
// The department's clients of type 1.
std::vector<Supplier> suppliers(db::Engine& engine, int department);
// A new order of the department, in preparation, dated today, stored at once.
Order createOrder(db::Engine& engine, int department);
std::optional<Order> findOrder(db::Engine& engine, int number, int department);
// Stores date, state and supplier with the time of the change.
void storeOrder(db::Engine& engine, const Order& order);
// Deletes the order with its lines and its documents (owner kind 3) with their parameters.
void deleteOrder(db::Engine& engine, int number, int department);

// The start of the statistics two months before `today`: January and February go
// into the previous year, a day the month lacks becomes its last day.
QDate defaultStartDate(const QDate& today);

// --- Packages and quantities.

// The pick list of "Упаковка": Pack1 and Pack2 where not 0, else 1.
QList<int> packageChoices(int pack1, int pack2);
// A typed package equal to Pack1 or Pack2 stays; otherwise 1 when both are 0, else
// the first size that is not 0.
int fitPackage(int typed, int pack1, int pack2);
// The need rounded up to whole packages. The need is first rounded to 4 decimals, so
// arithmetic dust never costs a package; a need of 0 or below orders nothing.
double orderQuantity(double need, int package);

// --- The working grid.

struct OrderInputs {
    QDate startDate;      // "Начальная дата статистики"
    int deliveryDays = 0; // "Заказ (дней)"
    QDateTime now;        // the moment the rates are measured at
};

struct WorkLine {
    QString Artikl;
    int Pck = 0;
    double Qty = 0;
    QString Name;
    QString Unit;
    int pack1 = 0;
    int pack2 = 0;
    double rate = 0;     // "Расх.в день"
    double daysLeft = 0; // "Ост.(дней)"
    int norm = 0;        // "Норма(дней)"
    double need = 0;     // "Требуется"
};

// The order's lines with their working values.
std::vector<WorkLine> workGrid(db::Engine& engine, const Order& order, const OrderInputs& inputs);
// The lines without working values (orders not in preparation), in article order.
std::vector<WorkLine> orderLines(db::Engine& engine, const Order& order);

// Stores one line as the grid does: the package fitted to the article, the quantity
// rounded up to whole packages. `oldArtikl` empty: a new line.
void storeOrderLine(db::Engine& engine, const Order& order, const QString& oldArtikl, int oldPck, WorkLine line);
void deleteOrderLine(db::Engine& engine, const Order& order, const QString& artikl, int pck);

// "Пересчитать": every line gets its need as quantity, rounded up to packages.
void recalculateOrder(db::Engine& engine, const Order& order, const OrderInputs& inputs);
// "Заполнить": one line per article of the supplier's price groups (every catalogue
// article without supplier) with the article's first package, then recalculated.
void fillOrder(db::Engine& engine, const Order& order, const OrderInputs& inputs);

// --- Minimum quantities (MinWhs).

struct MinimumRow {
    QString Artikl;
    QString Name;
    QString Unit;
    double MinQty = 0;
};
std::vector<MinimumRow> minimumQuantities(db::Engine& engine);
// Refusals: no article ("Вы забыли указать артикул"), an article not in the catalogue,
// a quantity of 0 ("Вы забыли указать количество"), any store failure ("Такой артикул
// уже существует").
void storeMinimum(db::Engine& engine, const QString& oldArtikl, const QString& artikl, double qty);
void deleteMinimum(db::Engine& engine, const QString& artikl);
// A row with quantity 0 for every catalogue article that has none.
void fillMinimums(db::Engine& engine);

} // namespace velaris::warehouse
