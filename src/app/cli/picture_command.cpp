// velaris-cli picture: loads a stored product, rebuilds it as the editor does and
// draws it into a PNG or SVG file.
#include "app/cli/cli.h"
#include "app/cli/cli_database.h"

#include <QFileInfo>
#include <QImage>
#include <QBuffer>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "catalogue/catalogue.h"
#include "construction/drawing.h"
#include "construction/model_dialogs.h"
#include "construction/persistence.h"
#include "db/engine.h"
#include "platform/messages.h"
#include "platform/user_error.h"

namespace velaris::cli {

namespace {

// Bounds of the picture size: a larger canvas would only exhaust memory.
constexpr int MaxPictureSide = 10000;

int picture(const CliArgs& args)
{
    const QString out = args.required(QStringLiteral("out"));
    const QString format = QFileInfo(out).suffix().toLower();
    if (format != QStringLiteral("png") && format != QStringLiteral("svg"))
        throw UserError(QStringLiteral("Рисунок записывается в файл .png или .svg: ") + out);
    const int width = args.intValue(QStringLiteral("width"), 353);
    const int height = args.intValue(QStringLiteral("height"), 245);

    auto engine = openDatabase(args, db::OpenMode::ReadOnly);
    StderrMessages messages;
    const auto product = loadProduct(*engine, productKey(args), messages, true);
    TIzdData& izd = product->izd;

    TProductDrawing drawing(izd);
    drawing.View.SizeLines = !args.has(QStringLiteral("no-size-lines"));
    drawing.View.OpeningSymbols = true;
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    bool written = false;
    if (format == QStringLiteral("svg")) {
        QSvgGenerator generator;
        generator.setOutputDevice(&picture);
        generator.setSize({width, height});
        generator.setViewBox(QRect(0, 0, width, height));
        generator.setResolution(96);
        QPainter canvas;
        if (canvas.begin(&generator)) {
            drawing.DrawProduct(canvas, width, height);
            written = canvas.end();
        }
    } else {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter canvas(&image);
        drawing.DrawProduct(canvas, width, height);
        canvas.end();
        written = image.save(&picture, "PNG");
    }
    // Written beside the file and moved over it at the end: a full device leaves the
    // old file and fails the command. Unbuffered, so that a short write is seen here
    // and not lost in a final flush.
    QSaveFile file(out);
    written = written && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
              file.write(picture.data()) == picture.size() && file.commit();
    if (!written)
        throw UserError(QStringLiteral("Не могу записать файл ") + out);
    return 0;
}

const CliRegistrar pictureCommand({
    QStringLiteral("picture"),
    QStringLiteral("picture --db DIR|URL --invoice I --department D --product P --out FILE.png|FILE.svg "
                   "[--width W --height H] [--no-size-lines]"),
    QStringLiteral("загружает изделие, перестраивает его и рисует в файл PNG или SVG (по умолчанию 353 × 245, "
                   "с размерными линиями)"),
    productOptions({required(text(QStringLiteral("out"))), number(QStringLiteral("width"), 1, MaxPictureSide),
                    number(QStringLiteral("height"), 1, MaxPictureSide), flag(QStringLiteral("no-size-lines"))}),
    picture,
});

} // namespace

} // namespace velaris::cli
