// The toolbar pictures, drawn by the program itself, and the tint of the toolbar
// band's background to the system's button-face colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>

namespace velaris::app {

// Known names: invoices, newProduct, print, calculate, sashMotion, dimensionLines,
// undo, splitVertical, splitHorizontal, removeSplit, deleteElement,
// elementProperties, jointProperties, reinforcement, fittings, splitProfile,
// joinProfiles, equalizeGeometric, equalizeLight, mosquitoNets, glazingBars.
QIcon commandIcon(const QString& name);

// Each pixel becomes k × the button-face colour, capped at 255, where k is the
// pixel's mean channel divided by the button face's mean channel.
QImage tintToButtonFace(const QImage& picture, const QColor& buttonFace);

// The band's background picture before tinting.
QImage bandPicture(int width, int height);

} // namespace velaris::app
