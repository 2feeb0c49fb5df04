/*
 * Builds the whole about dialog in its constructor: a centred column of labels, with title and
 * version taken from app_info.h, above an OK button that closes it. The widgets are children of
 * the dialog and are deleted with it.
 */
#include "app/about_box.h"

#include "app/app_info.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace velaris::app {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("О программе"));
    auto* title = new QLabel(productTitle(), this);
    // Scales a copy of the label's own font, so the title stays twice the size of the user's
    // default.
    QFont f = title->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    auto* version = new QLabel(QStringLiteral("Версия ") + versionText(), this);
    auto* text = new QLabel(QStringLiteral("Расчет, продажа и производство окон и дверей из ПВХ и алюминиевых "
                                           "профилей.\n\n© Tervol"),
                            this);
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    for (QLabel* l : {title, version, text}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

} // namespace velaris::app
