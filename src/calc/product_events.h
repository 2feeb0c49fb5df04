// Tells the windows showing an invoice that a calculation has stored one of its
// products (its rows, its price and the invoice amount are then up to date).
#pragma once

#include <QObject>

namespace velaris::calc {

class ProductEvents : public QObject {
    Q_OBJECT
public:
    // The one notifier of the program.
    static ProductEvents& instance();

signals:
    void productStored(int invNo, int depNo, int ordNo);
};

} // namespace velaris::calc
