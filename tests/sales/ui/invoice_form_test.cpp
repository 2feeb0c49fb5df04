// The invoice window under the offscreen platform on both drivers: an invoice with two
// calculated demo products, a change of currency and rate that changes the totals, an
// accessory and a work added through the window's controls, and closing. With
// VELARIS_SCREENSHOT_DIR set the five tabs are written there (docs/screenshots).
#include <QComboBox>
#include <QCoreApplication>
#include <QLocale>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "calc/product_calculation.h"
#include "sales/sales_fixture.h"
#include "sales/ui/invoice_form.h"
#include "support/demo_fixture.h"

using namespace velaris;
using namespace velaris::test;

namespace {

// Works an invoice window as a user would and compares its labels and grids with the amounts
// stored in the database. In the first test each step adds to the one before: two products in
// dollars, the same in roubles, then an accessory and a work, so the final sum depends on the
// earlier amounts. The second test opens the window on an empty invoice and lets a calculation
// made outside it change what it shows. Widgets are looked up by object name, and buttons by their
// text.
class InvoiceFormTest : public SalesTest {
protected:
    template <class W>
    W* child(QWidget* w, const char* name)
    {
        W* found = w->findChild<W*>(QString::fromLatin1(name));
        // A missing widget is reported by name without leaving the function, since the ASSERT
        // macros of GoogleTest can be used only in functions returning void.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The button of that text on the given tab page.
    void click(QWidget* page, const char* text)
    {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text)) {
                // Only the first button with this text is clicked. The text is not unique in the
                // window, so callers pass the page they mean.
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << text;
    }
    void screenshot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("VELARIS_SCREENSHOT_DIR");
        if (dir.isEmpty() || !isLocal())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().toImage().save(dir + QLatin1Char('/') + name));
    }
};

VELARIS_DB_TEST_P(InvoiceFormTest, CurrencyAccessoryWorkAndClosing)
{
    prepare();
    DemoProducts demo(engine());
    const int inv = newInvoice();
    calc::CalcReporter reporter;
    for (const char* name : {"Двухстворчатое окно с импостом", "Трехстворчатое окно"}) {
        // The key is built anew in each pass, with 0 as its last member. The two calls still store
        // two separate products, as the two rows of the grid show later.
        calc::ProductKey key{inv, 1, 0};
        ASSERT_TRUE(
            calc::CalculateProduct(engine(), *demo.named(QString::fromUtf8(name)), key, {true, false, false}, reporter)
                .ok);
    }
    engine().exec(QStringLiteral("INSERT INTO TypeProf (Artikl, Name, Price, Unit, ElementType) VALUES "
                                 "('ACC-1', 'Подоконник', 12.5, 1, 9)"));
    engine().exec(QStringLiteral("INSERT INTO Clients (ClNum, ClDep, ClName, ClPhone, ClTyp) VALUES "
                                 "(1, 1, 'ООО «Окна»', '222-33-44', 0)"));
    // The invoice is tied to its client before the window is opened, so the window loads it with
    // the client set.
    engine().exec(QStringLiteral("UPDATE Invoices SET ClNum=1 WHERE InvNum=:i"), {{QStringLiteral("i"), inv}});

    QMdiArea area;
    area.resize(1000, 720);
    area.show();
    ui::TInvoiceForm* form = ui::TInvoiceForm::Open(&area, data, inv, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ui::TInvoiceForm::Open(&area, data, inv, 1), form); // one window per invoice
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Счет №Вр. %1 Отдел №1").arg(inv));
    area.activeSubWindow()->showMaximized();

    auto* products = child<QTableWidget>(form, "products");
    ASSERT_EQ(products->rowCount(), 2);
    EXPECT_FALSE(products->item(0, 0)->data(Qt::DecorationRole).value<QPixmap>().isNull());
    // The amount in dollars is kept before the currency changes. It is the divisor of the ratio
    // checked below, hence the check that it is above zero.
    const double dollars = storedAmount(inv);
    ASSERT_GT(dollars, 0);
    auto* totals = child<QLabel>(form, "productsTotal");
    const QString before = totals->text();
    EXPECT_TRUE(before.startsWith(QStringLiteral("Итого за изделия: "))) << before.toStdString();
    EXPECT_TRUE(before.contains(QStringLiteral(" $\nКол-во изделий: 2, площадь: ")));
    screenshot(*form, QStringLiteral("invoice_products.png"));

    // Roubles (whole amounts) at 30.
    auto* currency = child<QComboBox>(form, "currency");
    const int roubles = currency->findData(1);
    ASSERT_GE(roubles, 0);
    currency->setCurrentIndex(roubles);
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user, so the signal is emitted by hand.
    emit currency->activated(roubles);
    auto* ratio = child<QLineEdit>(form, "ratio");
    EXPECT_FALSE(ratio->isReadOnly());
    ratio->setText(QStringLiteral("30"));
    // setText clears the modified flag and does not emit editingFinished. Both are supplied here
    // to make the new rate look typed.
    ratio->setModified(true);
    emit ratio->editingFinished();
    EXPECT_EQ(messages.asked.size(), 0);
    const QString after = totals->text();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains(QStringLiteral(" руб\n"))) << after.toStdString();
    const double roublesAmount = storedAmount(inv);
    // The amount in roubles must have no fraction.
    EXPECT_EQ(roublesAmount, std::round(roublesAmount));
    // Every group of articles is rounded to a whole rouble, so the amount is near, not at, 30 times.
    EXPECT_NEAR(roublesAmount / dollars, 30, 0.6);
    // The stored amount equals the sum over the product lines exactly: at this point the invoice
    // has no accessories or works.
    EXPECT_EQ(roublesAmount, engine()
                                 .scalar(QStringLiteral("SELECT SUM(Qty*Price) FROM InvSpec WHERE InvNum=:i"),
                                         {{QStringLiteral("i"), inv}})
                                 .toDouble());

    // An accessory for product 1: 2 pieces at 12.5 $ → 750 roubles.
    form->Tabs()->setCurrentIndex(1);
    // The page is taken after the switch, because the widget names and the button text are then
    // searched inside it. The works tab has a button with the same text.
    QWidget* page = form->Tabs()->currentWidget();
    auto* article = child<QComboBox>(page, "article");
    article->setCurrentIndex(article->findData(QStringLiteral("ACC-1")));
    // findData gives -1 for an unknown article, which would leave the box without a choice; this
    // catches it before the button is clicked.
    ASSERT_GE(article->currentIndex(), 0);
    child<QDoubleSpinBox>(page, "accQty")->setValue(2);
    click(page, "Добавить");
    EXPECT_EQ(child<QTableWidget>(page, "accessories")->rowCount(), 1);
    EXPECT_EQ(child<QLabel>(page, "accessoriesTotal")->text(), QStringLiteral("Итого за аксуссуары: 750 руб"));
    screenshot(*form, QStringLiteral("invoice_accessories.png"));

    // A work of 1 000 roubles.
    form->Tabs()->setCurrentIndex(2);
    page = form->Tabs()->currentWidget();
    child<QLineEdit>(page, "workName")->setText(QStringLiteral("Монтаж"));
    child<QDoubleSpinBox>(page, "workAbs")->setValue(1000);
    click(page, "Добавить");
    EXPECT_EQ(child<QTableWidget>(page, "works")->rowCount(), 1);
    // The expected text is built with the Russian locale because its thousands separator is a
    // special space, not the one typed in a literal. The 750 above needs no separator.
    EXPECT_EQ(child<QLabel>(page, "worksTotal")->text(), QStringLiteral("Итого за работы: ") +
                                                             QLocale(QLocale::Russian).toString(1000.0, 'f', 0) +
                                                             QStringLiteral(" руб"));
    // Products, accessory and work add up in the stored amount, already in roubles, so the rate is
    // not applied a second time.
    EXPECT_NEAR(storedAmount(inv), roublesAmount + 750 + 1000, 1e-9);
    screenshot(*form, QStringLiteral("invoice_works.png"));

    form->Tabs()->setCurrentIndex(3);
    screenshot(*form, QStringLiteral("invoice_payments.png"));
    form->Tabs()->setCurrentIndex(4);
    screenshot(*form, QStringLiteral("invoice_documents.png"));
    // None of the steps so far may have shown a message; if one did, its text is printed.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join("; ").toStdString();

    area.activeSubWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // Closing leaves no row in TblUss, and the invoice itself stays stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TblUss")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Invoices WHERE InvNum=:i"), {{QStringLiteral("i"), inv}}), 1);
}

// A calculation that stores a product of an open invoice refreshes its window.
VELARIS_DB_TEST_P(InvoiceFormTest, AStoredCalculationRefreshesTheOpenWindow)
{
    prepare();
    DemoProducts demo(engine());
    const int inv = newInvoice();
    QMdiArea area;
    // The window is opened before anything is calculated, so it starts with no products and an
    // amount to compare with later.
    ui::TInvoiceForm* form = ui::TInvoiceForm::Open(&area, data, inv, 1);
    ASSERT_NE(form, nullptr);
    // These pointers are kept across the calculation, so the refresh has to update the existing
    // widgets, not replace them.
    auto* products = child<QTableWidget>(form, "products");
    auto* amount = child<QLabel>(form, "amount");
    EXPECT_EQ(products->rowCount(), 0);
    const QString before = amount->text();

    calc::CalcReporter reporter;
    calc::ProductKey key{inv, 1, 0};
    ASSERT_TRUE(calc::CalculateProduct(engine(), *demo.named(QStringLiteral("Глухое окно")), key, {true, false, false},
                                       reporter)
                    .ok);
    // Nothing between the calculation and this check tells the window to reload; storing the
    // product must do it.
    EXPECT_EQ(products->rowCount(), 1);
    EXPECT_NE(amount->text(), before);
    // The label begins with the amount read back from the database, so it is not merely different
    // from before. What follows the amount is left open.
    EXPECT_TRUE(amount->text().startsWith(sales::amountText(storedAmount(inv), 2))) << amount->text().toStdString();
    messages.script({false});
}

} // namespace

INSTANTIATE_DB_SUITE(InvoiceFormTest);
