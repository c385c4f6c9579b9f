#include "editoricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace trov {
namespace {

constexpr int kSize = 32;
const QColor kInk(40, 40, 40);

void DrawLetter(QPainter& p, const QString& letter, bool bold, bool italic, bool underline) {
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(24);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(0, 0, kSize, kSize - 2), Qt::AlignCenter, letter);
}

// Four text lines of alternating length, aligned left, centred or right.
void DrawLines(QPainter& p, Qt::Alignment alignment) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 4; ++i) {
        const int width = i % 2 == 0 ? 24 : 16;
        int x = 4;
        if (alignment == Qt::AlignHCenter)
            x = (kSize - width) / 2;
        else if (alignment == Qt::AlignRight)
            x = kSize - 4 - width;
        p.drawRect(x, 6 + i * 6, width, 3);
    }
}

void DrawColourLetter(QPainter& p, const QColor& bar, bool background) {
    if (background) {
        p.fillRect(QRect(3, 3, kSize - 6, 20), QColor(255, 235, 80));
    }
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(0, 0, kSize, 24), Qt::AlignCenter, QStringLiteral("A"));
    p.fillRect(QRect(4, 25, kSize - 8, 5), bar);
}

void DrawPage(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::white);
    p.drawRect(7, 3, 18, 26);
    p.setPen(QPen(kInk, 1.5));
    for (int y = 10; y <= 22; y += 4)
        p.drawLine(11, y, 21, y);
}

void DrawChecklist(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    for (int i = 0; i < 3; ++i) {
        const int y = 4 + i * 9;
        p.setBrush(Qt::white);
        p.drawRect(4, y, 7, 7);
        p.drawLine(15, y + 4, 28, y + 4);
    }
    p.setPen(QPen(QColor(0, 140, 60), 2.5));
    p.drawLine(5, 8, 7, 10);
    p.drawLine(7, 10, 11, 4);
}

void DrawRule(QPainter& p) {
    p.setPen(QPen(kInk, 1.5, Qt::DotLine));
    p.drawLine(4, 8, 28, 8);
    p.drawLine(4, 24, 28, 24);
    p.setPen(QPen(kInk, 3));
    p.drawLine(3, 16, 29, 16);
}

void DrawLineBreak(QPainter& p) {
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(26, 5);
    path.lineTo(26, 20);
    path.lineTo(8, 20);
    p.drawPath(path);
    path = QPainterPath();
    path.moveTo(13, 14);
    path.lineTo(7, 20);
    path.lineTo(13, 26);
    p.drawPath(path);
}

} // namespace

QIcon MakeEditorIcon(EditorIcon icon) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (icon) {
    case EditorIcon::Template:
        DrawPage(p);
        break;
    case EditorIcon::Bold:
        DrawLetter(p, QStringLiteral("B"), true, false, false);
        break;
    case EditorIcon::Italic:
        DrawLetter(p, QStringLiteral("I"), false, true, false);
        break;
    case EditorIcon::Underline:
        DrawLetter(p, QStringLiteral("U"), false, false, true);
        break;
    case EditorIcon::JustifyLeft:
        DrawLines(p, Qt::AlignLeft);
        break;
    case EditorIcon::JustifyCenter:
        DrawLines(p, Qt::AlignHCenter);
        break;
    case EditorIcon::JustifyRight:
        DrawLines(p, Qt::AlignRight);
        break;
    case EditorIcon::ForeColor:
        DrawColourLetter(p, QColor(220, 30, 30), false);
        break;
    case EditorIcon::BackColor:
        DrawColourLetter(p, QColor(255, 200, 0), true);
        break;
    case EditorIcon::HorizontalRule:
        DrawRule(p);
        break;
    case EditorIcon::LineBreak:
        DrawLineBreak(p);
        break;
    case EditorIcon::PrintFields:
        DrawChecklist(p);
        break;
    }
    p.end();
    return QIcon(pixmap);
}

} // namespace trov
