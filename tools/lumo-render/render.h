#pragma once

#include "buttons/property_bag.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vistrelo::buttons::render {

// What to render: the saved pairs of one button, its size in pixels, the state to show
// it in and where the results go.
struct Request {
    PropertyBag pairs;
    QSize size{100, 30};
    QString state = QStringLiteral("normal");
    QString picture;     // picture file for "Image"
    QString output;      // the rendered button (PNG)
    QString maskOutput;  // the window region: black inside, white outside (PNG)
    QString gallery;     // the sheet of every style and state (PNG); alone on the line
};

// The states a button can be shown in.
QStringList stateNames();

QString usage();

// Reads the command line (without the program name). False with `error` on misuse.
bool parseArguments(const QStringList& arguments, Request& request, QString& error);

struct Rendered {
    QImage image;  // what the window shows, the container's colour outside its region
    QImage mask;   // black inside the window region, white outside
};

// Builds the button from the pairs at the requested size and state and renders it. The
// size may grow or shrink as the shape demands (slanted and custom shapes). False with
// `error` when the picture cannot be read.
bool renderButton(const Request& request, Rendered& rendered, QString& error);

// One sheet: a row per style (0..7) showing a rectangle in every state, then a row of
// shapes 1 to 8, each labelled. Drawn on the main window's grey.
QImage renderGallery();

}  // namespace vistrelo::buttons::render
