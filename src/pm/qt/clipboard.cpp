// The system clipboard: raw MIME data for the window thread, and the sound exchange that
// any thread may ask for.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <cmath>

#include "os/thread.h"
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

// The program's own sound on the clipboard: the image as it was built, shared and never
// copied for the program itself; another program that asks for it gets a copy.
class SoundMime : public QMimeData {
 public:
  explicit SoundMime(std::shared_ptr<const std::vector<std::uint8_t>> image) : image_(std::move(image)) {}
  const std::shared_ptr<const std::vector<std::uint8_t>>& Image() const { return image_; }
  QStringList formats() const override { return MimeNames(kWave) + QMimeData::formats(); }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    if (MimeNames(kWave).contains(mime))
      return QByteArray(reinterpret_cast<const char*>(image_->data()), static_cast<qsizetype>(image_->size()));
    return QMimeData::retrieveData(mime, type);
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> image_;
};

// The call on the window thread; false when it could not run there.
template <class F>
bool OnWindowThread(F&& f) {
  bool r = false;
  if (!qt::RunOnWindowThread([&] { r = f(); })) return false;
  return r;
}

using Image = std::shared_ptr<const std::vector<std::uint8_t>>;

// Returning the memory of an hour of sound takes longer than a frame: the last reference
// that goes on the window thread goes on a thread of its own (the one before is joined
// first, so at most one runs).
void LetGo(Image image) {
  if (!image) return;
  if (!qApp || QThread::currentThread() != qApp->thread()) return;  // the caller's thread lets it go
  static os::Thread releaser;
  releaser.Join();
  Image* held = new Image(std::move(image));
  if (!releaser.Start([held] { delete held; })) delete held;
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

bool PutSoundImage(std::shared_ptr<const std::vector<std::uint8_t>> image) {
  if (!image) return false;
  // The image this one replaces is let go here, on the calling thread: returning the memory
  // of an hour of sound takes longer than a frame.
  std::shared_ptr<const std::vector<std::uint8_t>> replaced;
  bool put = OnWindowThread([&image, &replaced] {
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return false;
    if (auto* own = dynamic_cast<const SoundMime*>(cb->mimeData())) replaced = own->Image();
    auto* md = new SoundMime(image);
    md->setImageData(SoundPicture());
    cb->setMimeData(md);
    return true;
  });
  LetGo(std::move(replaced));
  return put;
}

bool ReadSoundImage(WindowSystem::SoundImage& out) {
  out = WindowSystem::SoundImage{};
  return OnWindowThread([&out] {
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* md = cb ? cb->mimeData() : nullptr;
    if (auto* own = dynamic_cast<const SoundMime*>(md)) {
      out.data = own->Image()->data();
      out.size = own->Image()->size();
      out.owner = own->Image();
      return true;
    }
    QString format = ClipboardFormat(kWave, md);
    if (format.isEmpty()) return false;
    // Shares the clipboard's bytes: the caller decodes them on its own thread.
    auto bytes = std::make_shared<const QByteArray>(md->data(format));
    out.data = reinterpret_cast<const std::uint8_t*>(bytes->constData());
    out.size = static_cast<std::size_t>(bytes->size());
    out.owner = std::move(bytes);
    return true;
  });
}

void EmptyClipboard() {
  Image dropped;  // let go off the window thread
  OnWindowThread([&dropped] {
    if (QClipboard* cb = QGuiApplication::clipboard()) {
      if (auto* own = dynamic_cast<const SoundMime*>(cb->mimeData())) dropped = own->Image();
      cb->clear();
    }
    return true;
  });
  LetGo(std::move(dropped));
}

}  // namespace qt
}  // namespace pm
