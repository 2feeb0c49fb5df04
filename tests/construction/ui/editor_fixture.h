// The editor window on a database with the demo catalogue: a data module of its own,
// an MDI area, and scripted answers given through the real dialogs' controls.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <deque>
#include <functional>
#include <map>

#include "catalogue/demo_catalogue.h"
#include "construction/ui/dialog_exec.h"
#include "construction/ui/order_canvas.h"
#include "construction/ui/order_form.h"
#include "db/main_data.h"
#include "platform/messages.h"
#include "support/db_fixture.h"

namespace velaris::test {

// Answers each dialog by its caption from a queue of handlers; a dialog without a
// handler is cancelled.
class DialogScript {
public:
    using Handler = std::function<int(QDialog&)>;

    void on(const QString& caption, Handler handler) { handlers_[caption].push_back(std::move(handler)); }
    int operator()(QDialog& dialog)
    {
        seen.append(dialog.windowTitle());
        auto it = handlers_.find(dialog.windowTitle());
        if (it == handlers_.end() || it->second.empty()) {
            dialog.reject();
            return QDialog::Rejected;
        }
        Handler h = std::move(it->second.front());
        it->second.pop_front();
        return h(dialog);
    }
    QStringList seen;

private:
    std::map<QString, std::deque<Handler>> handlers_;
};

// Types into a line edit as a user does.
inline void typeInto(QDialog& d, const char* name, const QString& text)
{
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(e, nullptr) << name;
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

inline int acceptDialog(QDialog& d)
{
    d.accept();
    return d.result();
}

inline int clickButton(QDialog& d, const char* name)
{
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
    if (b == nullptr) {
        ADD_FAILURE() << "no button " << name;
        return QDialog::Rejected;
    }
    b->click();
    return d.result();
}

class EditorTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        catalogue::loadDemoCatalogue(engine());
        data.connect(openSecondEngine());
        data.loadRunTimeValues();
        data.employee = QStringLiteral("Администратор");
        ui::SetDialogDriver([this](QDialog& d) { return script(d); });
        area.resize(1100, 850);
        area.show();
    }
    void TearDown() override
    {
        ui::SetDialogDriver({});
        if (!data.isConnected()) {
            DbTest::TearDown();
            return;
        }
        for (QMdiSubWindow* sub : area.subWindowList()) {
            if (auto* f = qobject_cast<ui::TOrderForm*>(sub->widget()))
                f->Editor().Modified = false;
            sub->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        data.disconnect();
        DbTest::TearDown();
    }

    // The answers a new product asks for: the system chooser accepted and a new frame of w × h.
    void answerNewProduct(const QString& w = QStringLiteral("1300"), const QString& h = QStringLiteral("1400"))
    {
        script.on(QStringLiteral("Выбор"), acceptDialog);
        script.on(QStringLiteral("Параметры новой рамы"), [w, h](QDialog& d) {
            typeInto(d, "WEdit", w);
            typeInto(d, "HEdit", h);
            return clickButton(d, "OkButton");
        });
    }

    // "Нов.изделие": the system chooser and a new frame of w × h.
    ui::TOrderForm* newProduct(const QString& w = QStringLiteral("1300"), const QString& h = QStringLiteral("1400"))
    {
        answerNewProduct(w, h);
        ui::TOrderForm* f = ui::TOrderForm::OpenEditor(&area, data, 0, 0, data.department, 0, false, QString());
        if (f != nullptr && f->parentWidget() != nullptr)
            f->parentWidget()->resize(900, 700);
        paint(f);
        return f;
    }

    static void paint(ui::TOrderForm* f)
    {
        if (f == nullptr)
            return;
        // Layouts settle in posted events; the fit then follows the final canvas size.
        QCoreApplication::processEvents();
        f->Canvas()->grab();
    }

    static QPoint at(ui::TOrderForm* f, double x, double y) { return f->Drawing().ModelToDevice({x, y}); }

    static void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }

    // A click of the left button at a model point.
    static void clickAt(ui::TOrderForm* f, double x, double y, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPoint p = at(f, x, y);
        send(f->Canvas(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
        send(f->Canvas(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }

    // A drag with the left button from one device point to another.
    static void drag(ui::TOrderForm* f, QPoint from, QPoint to)
    {
        QWidget* c = f->Canvas();
        send(c, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(c, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        send(c, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(c, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    // Selects the fill at a point and gives it a sash with the fitting type of that name.
    void sashWithFitting(ui::TOrderForm* f, double x, double y, const QString& fitting)
    {
        clickAt(f, x, y);
        script.on(QStringLiteral("Фурнитура"), [fitting](QDialog& d) {
            auto* grid = d.findChild<QTableWidget*>(QStringLiteral("Grid"));
            for (int r = 0; grid && r < grid->rowCount(); ++r)
                if (grid->item(r, 0)->text() == fitting)
                    grid->selectRow(r);
            return clickButton(d, "OkButton");
        });
        f->runCommand(EditorCommand::Fittings);
        paint(f);
    }

    // Divides the selected fill at the point vertically, accepting the proposed line.
    void divideAt(ui::TOrderForm* f, double x, double y, bool vertical = true)
    {
        clickAt(f, x, y);
        script.on(QStringLiteral("Делим контур"), acceptDialog);
        f->runCommand(vertical ? EditorCommand::SplitVertical : EditorCommand::SplitHorizontal);
        paint(f);
    }

    static int count(ui::TOrderForm* f, int kind)
    {
        int n = 0;
        for (const TElement& e : f->Model().Elements)
            n += e.ElementType == kind;
        return n;
    }

    RecordingMessages messages;
    db::TMainData data{messages};
    QMdiArea area;
    DialogScript script;
};

} // namespace velaris::test
