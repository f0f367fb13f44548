// A window that offers one file as text/uri-list when the pointer drags
// out of it, as a file manager does.  Used by the editor's desktop run.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QString file) : file_(std::move(file))
    {
        setWindowTitle(QStringLiteral("velmora-drag-source"));
        setGeometry(0, 0, 160, 120);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(200, 60, 60));
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || dragging_)
            return;
        if ((event->position().toPoint() - pressed_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging_ = true;
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file_)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // The run releases the button once the target has taken the drag:
        // a fixed wait lost the drop on a busy machine.
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            qInfo("target %s", action == Qt::CopyAction ? "accepts" : "refuses");
        });
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        // The outcome for the run's log.
        qInfo("drop %s", done == Qt::CopyAction ? "accepted" : "refused");
        // The target may ask for the data after the drop: this stays the
        // selection's owner a while before it ends.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QString file_;
    QPoint pressed_;
    bool dragging_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DragSource window(QString::fromLocal8Bit(argv[1]));
    window.show();
    return app.exec();
}
