// The OK and cancel buttons of the dialogs, in Russian whatever the platform's
// own translations are.
#pragma once

#include <QDialogButtonBox>
#include <QPushButton>

namespace velaris::ui {

inline QPushButton* addCancel(QDialogButtonBox* box)
{
    QPushButton* b = box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    b->setObjectName(QStringLiteral("CancelButton"));
    return b;
}

// A box with "OK" and "Отмена".
inline QDialogButtonBox* okCancel(QWidget* parent = nullptr)
{
    auto* box = new QDialogButtonBox(parent);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OkButton"));
    addCancel(box);
    return box;
}

} // namespace velaris::ui
