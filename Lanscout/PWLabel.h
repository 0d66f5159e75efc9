#pragma once
// The read-only text label of every page: white plain text with 5 points
// between lines and 3 between paragraphs, at most a given number of lines.
#include <QFont>
#include <QString>
#include <QWidget>

namespace lanscout::ui {

class PWLabel : public QWidget {
    Q_OBJECT
public:
    explicit PWLabel(QWidget *parent = nullptr);

    // Shown as plain text, never as rich text.
    void setText(const QString &text);
    const QString &text() const { return text_; }
    // 0: as many lines as the height allows.
    void setMaximumNumberOfLines(int lines);
    int maximumNumberOfLines() const { return maxLines_; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }

    // The lines the text takes at the label's width, within the limit.
    int visibleLineCount() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line {
        QString text;
        qreal y;
    };
    QList<Line> layoutLines(qreal width) const;

    QString text_;
    int maxLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

}  // namespace lanscout::ui
