// Draws the family's icon, in one of two forms:
//   make_icon FILE.ico       the window icon, a multi-size .ico file; each
//                            entry is a 32-bit BMP image with its AND mask, the
//                            form that every .ico reader understands;
//   make_icon --png DIR NAME SIZE...
//                            the menu icon, DIR/<size>x<size>/apps/NAME.png
//                            for each SIZE, as a freedesktop.org theme holds it.
// make_icon --check FILE.ico tells whether FILE.ico is what it draws now.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <vector>

#include "tarnkit/theme.hpp"

namespace theme = tarnkit::theme;

namespace {

// A rounded CARD tile with a LINE rim and a CYAN slash, the mark of a
// prefix length, with a GOOD dot beside it.
QImage draw(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal rim = std::max(1.0, s / 32);
    const QRectF tile(rim / 2, rim / 2, s - rim, s - rim);
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, theme::CARD);
    fill.setColorAt(1, theme::GROUND);
    QPainterPath path;
    path.addRoundedRect(tile, s * 0.22, s * 0.22);
    painter.fillPath(path, fill);
    painter.setPen(QPen(theme::LINE, rim));
    painter.drawPath(path);

    const qreal stroke = size <= 16 ? 2.6 : s * 0.13;
    painter.setPen(QPen(theme::CYAN, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s * 0.60, s * 0.24), QPointF(s * 0.36, s * 0.76));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::GOOD);
    const qreal dot = size <= 16 ? 2.2 : s * 0.085;
    painter.drawEllipse(QPointF(s * 0.70, s * 0.70), dot, dot);
    return image;
}

void put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// One icon entry: BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask.
QByteArray bmp_entry(const QImage& image) {
    const int size = image.width();
    QByteArray out;
    put32(out, 40);
    put32(out, static_cast<quint32>(size));
    put32(out, static_cast<quint32>(size * 2));  // colour and mask together
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // no compression
    const int mask_stride = ((size + 31) / 32) * 4;
    put32(out, static_cast<quint32>(size * size * 4 + mask_stride * size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = row[x];
            out.append(static_cast<char>(qBlue(pixel)));
            out.append(static_cast<char>(qGreen(pixel)));
            out.append(static_cast<char>(qRed(pixel)));
            out.append(static_cast<char>(qAlpha(pixel)));
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray mask(mask_stride, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(mask);
    }
    return out;
}

// The .ico file's bytes: the directory, then one BMP entry per size.
QByteArray ico() {
    const std::vector<int> sizes{16, 32, 48, 256};
    std::vector<QByteArray> entries;
    for (int size : sizes) {
        // Straight (not premultiplied) alpha, as a BMP entry stores it.
        entries.push_back(bmp_entry(draw(size).convertToFormat(QImage::Format_ARGB32)));
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);  // icon
    put16(out, static_cast<quint16>(sizes.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const char edge = static_cast<char>(sizes[i] >= 256 ? 0 : sizes[i]);
        out.append(edge);
        out.append(edge);
        out.append('\0');  // no palette
        out.append('\0');
        put16(out, 1);   // planes
        put16(out, 32);  // bits per pixel
        put32(out, static_cast<quint32>(entries[i].size()));
        put32(out, offset);
        offset += static_cast<quint32>(entries[i].size());
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

bool write_ico(const QString& path) {
    const QByteArray out = ico();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

bool write_pngs(const QString& dir, const QString& name, const std::vector<int>& sizes) {
    for (int size : sizes) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir, QString::number(size));
        if (!QDir().mkpath(folder) || !draw(size).save(folder + '/' + name + ".png", "PNG")) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool written = false;
    if (args.size() == 1 && !args[0].startsWith('-')) {
        written = write_ico(args[0]);
    } else if (args.size() >= 4 && args[0] == "--png") {
        std::vector<int> sizes;
        for (const QString& arg : args.mid(3)) {
            bool number = false;
            const int size = arg.toInt(&number);
            if (!number || size < 1 || size > 1024) {
                std::fprintf(stderr, "make_icon: %s is not an icon size\n", qPrintable(arg));
                return 2;
            }
            sizes.push_back(size);
        }
        written = write_pngs(args[1], args[2], sizes);
    } else if (args.size() == 2 && args[0] == "--check") {
        QFile file(args[1]);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == ico()) return 0;
        std::fprintf(stderr,
                     "make_icon: %s is not what make_icon draws; redraw it with make_icon %s\n",
                     qPrintable(args[1]), qPrintable(args[1]));
        return 1;
    } else {
        std::fprintf(stderr,
                     "usage: make_icon FILE.ico\n       make_icon --png DIR NAME SIZE...\n"
                     "       make_icon --check FILE.ico\n");
        return 2;
    }
    if (!written) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(args.join(' ')));
        return 1;
    }
    return 0;
}
