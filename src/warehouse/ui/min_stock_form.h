// The modal window "Минимальное количество на складе": a minimum quantity per article.
#pragma once

#include "warehouse/ui/article_rows_form.h"

namespace velaris::warehouse {

class TMinWhsForm : public ArticleRowsForm {
    Q_OBJECT
public:
    explicit TMinWhsForm(db::TMainData& data, QWidget* parent = nullptr);
    // "Заполнить": a row with quantity 0 for every article that has none.
    void fillAll();

protected:
    std::vector<ArticleRow> read() override;
    void store(const QString& oldArtikl, const QString& artikl, double qty) override;
    void remove(const QString& artikl) override;
};

} // namespace velaris::warehouse
