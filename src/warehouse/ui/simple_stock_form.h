// The simple stock window "Склад" of installations without notes work: the balances
// of stock 1 edited directly; closing after a change marks the stock for the exchange.
#pragma once

#include "warehouse/ui/article_rows_form.h"

namespace velaris::warehouse {

class TSimpleWhsForm : public ArticleRowsForm {
    Q_OBJECT
public:
    explicit TSimpleWhsForm(db::TMainData& data, QWidget* parent = nullptr);
    void done(int result) override;

protected:
    std::vector<ArticleRow> read() override;
    void store(const QString& oldArtikl, const QString& artikl, double qty) override;
    void remove(const QString& artikl) override;
};

} // namespace velaris::warehouse
