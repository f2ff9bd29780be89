#pragma once

// The application's side of QXOCRController: the facade's class operations
// with Qt strings, images and error objects. Language names are looked up in
// the application's localisation table; the engine facade itself uses no Qt.
// Every operation that reaches the engine holds the shared facade's lock.
//
// Images reach the engine at their pixel size: clip rectangles and results
// are in pixels of the image, y counted from its top row.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "api/facade/qx_ocr_controller.h"
#include "app/ocr/context_model.h"
#include "app/ocr/layout_models.h"
#include "app/ocr/qx_phrase_info.h"
#include "app/ocr/temporary_image_file.h"
#include "foundation/error/error.h"

namespace skl::app {

// The notification centre of the recognition facade. The page call posts
// kRecognizeImageProcessNotification for every block and line it reads,
// synchronously, on the thread that called it and while that thread holds
// the facade's lock (observers may call the facade again on that thread).
class QXOCRNotificationCenter : public QObject {
    Q_OBJECT

public:
    static QXOCRNotificationCenter* defaultCenter();

signals:
    void notificationPosted(const QString& name, const QVariantMap& userInfo);
};

class QXOCRControllerQt {
public:
    // The page call's notification and the keys and values of its user info.
    static constexpr char kRecognizeImageProcessNotification[] = "QXOCRController_RecognizeImageProcessNotification";
    static constexpr char kUserInfoKeyRectInfo[] = "UserInfoKey_RectInfo";
    static constexpr char kUserInfoKeyRectType[] = "UserInfoKey_RectType";
    static constexpr char kRectTypeBlock[] = "RectType_Block";
    static constexpr char kRectTypeLine[] = "RectType_Line";

    // The shared engine facade; its first use routes language-name look-ups
    // through the application's localisation table.
    static engine::QXOCRController& sharedInstance();

    static QStringList arrayOfAvailableOCRLanguages();
    // Null when the mask has no key.
    static QString stringFromModeMask(qint32 modeMask);
    static quint32 modeMaskFromString(const QString& name);
    static quint32 modeMaskFromLanguageID(const QString& key);
    // Null when the word has no dictionary form.
    static QString prototypeWordFromString_modeMask(const QString& word, quint32 modeMask);
    // Nothing when the engine fails; an empty list when it predicts nothing.
    static std::optional<QStringList> prefixStringWithString_modeMask_maxPredictionCount(const QString& prefix,
                                                                                         quint32 modeMask,
                                                                                         qint64 maxPredictionCount);

    // ---- Recognition calls
    //
    // Each gives nothing for a null image.

    // With p1.x > 0 and p2.x <= 0 the phrase at p1 (p2.x -2 asks for the
    // engine's loose line choice), else the text between p1 and p2. The line
    // height and the first word's rectangle (zero between two points) are
    // stored when given. Nothing when the engine fails.
    static std::optional<QList<QXPhraseInfo>>
    recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
        const QImage& image, QPointF p1, QPointF p2, quint32 modeMask, qint32 interpolation, qint64* lineHeight,
        QRectF* firstWordRect);
    // Every line of a small image as one phrase.
    static std::optional<QList<QXPhraseInfo>> recogPhraseWithImage_modeMask_enableInterpolation(const QImage& image,
                                                                                                quint32 modeMask,
                                                                                                qint32 interpolation);
    // The image read as one phrase, one info per character. `detail`, when
    // given and still null, receives the call's parameter report; with
    // saveToFiles the image's RGBA data is written to pathOfImageRaw and, on
    // success, the engine's whole result buffer to pathOfSDKResult.
    static std::optional<QList<QXPhraseInfo>>
    recogSinglePhraseWithImage_modeMask_orientation_parameterDetail_saveToFiles_pathOfImageRaw_pathOfSDKResult(
        const QImage& image, quint32 modeMask, qint32 orientation, QString* detail, bool saveToFiles,
        const QString& pathOfImageRaw, const QString& pathOfSDKResult);
    // The characters of the first line that another recogniser's line and
    // character boxes regroup into; empty when the engine fails, nothing
    // without boxes.
    static std::optional<QList<QXPhraseInfo>> extractLineRectDataFromImage_orientation_modeMask_boxListResult(
        const QImage& image, qint32 orientation, quint32 modeMask, const QList<quint16>* boxListResult);
    // "OcrEngine Version : " and the engine's build date.
    static QString versionNumber();

    // ---- Images, characters and barcodes

    // A 1-bit black-on-white copy of the clip of the image in *out (twice
    // the clip's size with interpolation); false when the clip is empty or
    // leaves the image. Release *out with freeBinarizationBitmap.
    static bool getBinarizationBitmap_image_clipRect_interpolation(engine::BITMAPPTR* out, const QImage& image,
                                                                   const QRectF& clip, qint32 interpolation);
    // The same over bottom-up RGBA rows (4 bytes a pixel) of an image of
    // `size` pixels; false also when the data is shorter than its rows.
    static bool getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(engine::BITMAPPTR* out,
                                                                                const QByteArray& rgba,
                                                                                const QSizeF& size, const QRectF& clip,
                                                                                qint32 interpolation);
    static void freeBinarizationBitmap(engine::BITMAPPTR* bitmap);
    // A bottom-up image record of a BMP file's bytes (a copy; the bytes are
    // not changed), or null for bytes that are not a readable BMP file.
    static engine::BitmapRecordPtr imageMemoryFromImageData(const QByteArray& data);
    // The character of one engine code (only *word is read); null for a null
    // pointer.
    static QString stringConvertedToSurrogateFromWord(const quint16* word);
    // The image as a private temporary JPEG file, removed with its owner.
    static TemporaryImageFile imageFilePathStringFromImage(const QImage& image);
    // The text of a barcode of the symbologies of `mode` (BarcodeMode bits),
    // or null.
    static QString recognizeImage_withBarcodeMode(const QImage& image, quint32 mode);
    // Saves nothing.
    static void saveImageToFile_withPhraseInfo_withOptionInfo(const QImage& image, const QVariant& phraseInfo,
                                                              const QVariant& optionInfo);

    // ---- Page and snapshot calls

    // The whole image read as a page of blocks, lines and one-character
    // words, posting the progress notification as it goes. Null for a null
    // image, for a picture the engine refuses for its size or shape
    // (ImageBitmap::refusalOfSize), for pixel data that cannot be taken, or for a clip that is not
    // empty and not inside the image; an empty clip stands for the whole
    // image, and the whole image is read whatever the clip. An engine failure
    // gives a model without blocks.
    static std::shared_ptr<ContextModel> contextModelWithImage_modeMask_clipRect(const QImage& image, quint32 modeMask,
                                                                                 const QRectF& clipRect);
    static std::shared_ptr<ContextModel> contextModelWithImage_modeMask(const QImage& image, quint32 modeMask);
    // The text lines of a BMP or JPEG file, the snapshot kind added to the
    // mask; empty when the engine fails, nothing for an empty path.
    static std::optional<QList<std::shared_ptr<LineModel>>> snapshptRecognizeFromImageFile_modeMask(const QString& path,
                                                                                                    quint32 modeMask);
    // The same for an image, through a private temporary JPEG file.
    static std::optional<QList<std::shared_ptr<LineModel>>> snapshptRecognizeFromImage_modeMask(const QImage& image,
                                                                                                quint32 modeMask);
    // The first phrase at the point of a snapshot file with the mask as
    // given; null when the engine fails or finds none.
    static QString snapshptRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(const QString& path, QPointF point,
                                                                                  quint32 modeMask);
    // The same with the snapshot kind added to the mask; from an image
    // through a private temporary JPEG file.
    static QString snapshotRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(const QString& path, QPointF point,
                                                                                  quint32 modeMask);
    static QString snapshotRecognizeSinglePhraseFromImage_corrdinate_modeMask(const QImage& image, QPointF point,
                                                                              quint32 modeMask);
    // The phrase at the point of a pen-camera file with the mask as given,
    // as a word model (no word and a zero frame when none was read); without
    // a point at (640, 580).
    static std::shared_ptr<WordModel> penCameraRecognizeSinglePhraseFromImageFilePath_modeMask_corrdinate(
        const QString& path, quint32 modeMask, QPointF point);
    static std::shared_ptr<WordModel> penCameraRecognizeSinglePhraseFromImageFilePath_modeMask(const QString& path,
                                                                                               quint32 modeMask);
    // The same for an image, through a private temporary JPEG file, the
    // pen-camera kind added to the mask.
    static std::shared_ptr<WordModel> penCameraRecognizeSinglePhraseFromImage_modeMask_corrdinate(const QImage& image,
                                                                                                  quint32 modeMask,
                                                                                                  QPointF point);
    static std::shared_ptr<WordModel> penCameraRecognizeSinglePhraseFromImage_modeMask(const QImage& image,
                                                                                       quint32 modeMask);
    // The rectangle text of the progress notification: "{{x, y}, {w, h}}".
    static QString stringFromRect(const QRectF& rect);

    // ---- StarDict dictionaries
    //
    // Failures fill *error (when given, replacing what it holds) with domain
    // "QXOCRController", code 2 and the reason.

    static bool convertStarDictIdxFile_toSortedIdxFile_error(const QString& sourceIdx, const QString& targetIdx,
                                                             foundation::QXError* error);
    // False without an error when the engine cannot map the files.
    static bool openStarDictFileMappingWithIdxFile_dictFile_error(const QString& idx, const QString& dict,
                                                                  foundation::QXError* error);
    static void closeStarDictFileMapping();
    // The dictionary text of the phrase's entry; null when there is none
    // (or its text is not UTF-8, which reports no error).
    static QString dictionaryResultFromStarDictWithSourcePhrase_error(const QString& phrase,
                                                                      foundation::QXError* error);
    // The texts of the phrase's entry and its equal neighbours (one to three,
    // in index order; texts that are not UTF-8 are left out); nothing when
    // none is found.
    static std::optional<QStringList> dictionaryResultArrayFromStarDictWithSourcePhrase_error(
        const QString& phrase, foundation::QXError* error);
};

}  // namespace skl::app
