// The system clipboard: raw MIME data for the window thread, and the sound exchange that
// any thread may ask for.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "pm/qt/qtws.h"

namespace pm {
namespace {

constexpr const char* kWave = "audio/wav";

QStringList MimeNames(const std::string& mime) {
  QStringList l{QString::fromStdString(mime)};
  if (mime == "audio/wav") l << "audio/x-wav";
  if (mime == "audio/x-wav") l << "audio/wav";
  return l;
}

// The clipboard's name for the format, empty when it holds none of its names.
QString ClipboardFormat(const std::string& mime, const QMimeData*& md) {
  QClipboard* cb = QGuiApplication::clipboard();
  md = cb ? cb->mimeData() : nullptr;
  if (md)
    for (const QString& n : MimeNames(mime))
      if (md->hasFormat(n)) return n;
  return {};
}

QMimeData* MimeDataOf(const std::string& mime, const std::vector<unsigned char>& bytes) {
  auto* md = new QMimeData;
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  for (const QString& n : MimeNames(mime)) md->setData(n, data);
  return md;
}

// What a clipboard viewer shows of a sound: a small wave in a frame.
QImage SoundPicture() {
  QImage img(64, 32, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(0, 0, 63, 31);
  p.setPen(QPen(QColor(0, 0, 160), 1.5));
  QPainterPath wave;
  for (int x = 2; x <= 61; ++x) {
    const double t = (x - 2) / 59.0;
    const double y = 16 - 12 * std::sin(t * 6 * M_PI) * std::sin(t * M_PI);
    if (x == 2) wave.moveTo(x, y);
    else wave.lineTo(x, y);
  }
  p.drawPath(wave);
  return img;
}

// The call on the window thread; false when it could not run there.
template <class F>
bool OnWindowThread(F&& f) {
  bool r = false;
  if (!qt::RunOnWindowThread([&] { r = f(); })) return false;
  return r;
}

}  // namespace

BOOL WinPutClipboardData(const std::string& mime, const std::vector<unsigned char>& bytes) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return 0;
  cb->setMimeData(MimeDataOf(mime, bytes));
  return 1;
}

BOOL WinQueryClipboardData(const std::string& mime, std::vector<unsigned char>& bytes) {
  bytes.clear();
  const QMimeData* md = nullptr;
  QString format = ClipboardFormat(mime, md);
  if (format.isEmpty()) return 0;
  QByteArray d = md->data(format);
  bytes.assign(d.begin(), d.end());
  return 1;
}

BOOL WinClipboardHasData(const std::string& mime) {
  const QMimeData* md = nullptr;
  return ClipboardFormat(mime, md).isEmpty() ? 0 : 1;
}

namespace qt {

bool ClipboardHasSound() {
  return OnWindowThread([] { return WinClipboardHasData(kWave) != 0; });
}

bool PutSoundOnClipboard(const std::vector<std::uint8_t>& image) {
  return OnWindowThread([&image] {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    QMimeData* md = MimeDataOf(kWave, image);
    md->setImageData(SoundPicture());
    cb->setMimeData(md);
    return true;
  });
}

bool ReadSoundFromClipboard(std::vector<std::uint8_t>& image) {
  image.clear();
  return OnWindowThread([&image] { return WinQueryClipboardData(kWave, image) != 0; });
}

void EmptyClipboard() {
  OnWindowThread([] {
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->clear();
    return true;
  });
}

}  // namespace qt
}  // namespace pm
