// "Редактировать документ" on the invoice window's "Документы" opens the template
// editor; saving the edited standard template gives the invoice its own copy.
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "documents/document_instances.h"
#include "documents/template_catalogue.h"
#include "documents/ui/edt_form.h"
#include "sales/sales_fixture.h"
#include "sales/ui/invoice_form.h"

using namespace velaris;
using namespace velaris::test;

using InvoiceDocumentEditorTest = SalesTest;

// Follows one document from the invoice window into the template editor and back. A standard
// template is assigned to a new invoice, opened from the grid, renamed and saved; afterwards the
// grid, the invoice's document row and both templates are compared. The template and its
// assignment must exist before the window opens, because the grid is expected to have its row at
// once.
VELARIS_DB_TEST_P(InvoiceDocumentEditorTest, EditingAStandardTemplateGivesTheInvoiceItsOwnCopy)
{
    prepare();
    const int inv = newInvoice();
    engine().insertRow("Docs", {{"DocNo", 1},
                                {"DepNo", 1},
                                {"DocTyp", 1},
                                {"Name", "Счет"},
                                {"DocText", QByteArray("<p>Стандарт</p>")},
                                {"Def", 1},
                                {"Hiden", 0}});
    documents::assignTemplate(engine(), {documents::dtInvoice, inv, 1, 1}, 1, 1);

    QMdiArea area;
    area.show();
    ui::TInvoiceForm* form = ui::TInvoiceForm::Open(&area, data, inv, 1);
    ASSERT_NE(form, nullptr);
    // The page is selected first because the button is looked up on the current page only.
    form->Tabs()->setCurrentIndex(4);
    auto* grid = form->findChild<QTableWidget*>("documents");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 1);
    // Makes the document's row current before the button is clicked, so that the editor has a
    // document to open.
    grid->setCurrentCell(0, 1);
    for (QPushButton* b : form->Tabs()->currentWidget()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Редактировать документ"))
            b->click();
    auto* editor = form->findChild<documents::TEdtForm*>();
    // If the button was absent or the editor did not open, the test stops here and prints the
    // messages shown.
    ASSERT_NE(editor, nullptr) << messages.shown.join("; ").toStdString();
    EXPECT_EQ(editor->editor()->toPlainText(), "Стандарт");
    // Supplies the name of the copy in place of asking the user, so it has to be set before
    // save().
    editor->askName = [] { return std::optional<QString>("Счет клиенту"); };
    editor->editor()->setPlainText("Свой текст");
    ASSERT_TRUE(editor->save());

    EXPECT_EQ(grid->item(0, 1)->text(), "Счет клиенту"); // the window shows the copy at once
    EXPECT_EQ(documents::templateText(engine(), 1, 1), "<p>Стандарт</p>");
    // The invoice now points to template 2, the next number after the seeded 1, and the copy has
    // Def 0, while template 1 keeps its text.
    EXPECT_EQ(engine().scalar("SELECT DocNo FROM InvDocs WHERE Typ=1 AND InvNo=:i AND DNo=1", {{"i", inv}}).toInt(), 2);
    EXPECT_EQ(documents::findTemplate(engine(), 2, 1)->Def, 0);
    editor->close();
}

INSTANTIATE_DB_SUITE(InvoiceDocumentEditorTest);
