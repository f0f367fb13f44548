/*
 * Builds the sign-in and host settings of the two upload services from built-in defaults, then
 * overlays them with an ini file. The constructor does all the reading; afterwards Has and SignIn
 * answer by upload kind. MakeUploadStep binds such settings and a token store into a callable that
 * runs one upload.
 */
#include "produce/CWebServiceSettings.h"

#include "platform/Folders.h"
#include "platform/IniProfile.h"

#include <QFile>

namespace {

// A larger file is ignored as a whole and not read in part, so the defaults stay.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// Only https hosts are taken from the file, and http to a loopback address
// (a test's own service); anything else keeps the default.
void readUrl(const platform::IniProfile& ini, const char* section, const char* key, QUrl* url)
{
    const std::optional<QString> v = ini.value(QString::fromLatin1(section), QString::fromLatin1(key));
    // The target is left alone for a missing, empty or refused value, so callers pass a URL that
    // already holds its default.
    if (!v || v->isEmpty())
        return;
    const QUrl candidate(*v, QUrl::StrictMode);
    if (platform::HttpClient::isAllowedUrl(candidate))
        *url = candidate;
}

// The fallback stands in for a missing key only; a key that is present but empty gives an empty
// text.
QString readText(const platform::IniProfile& ini, const char* section, const char* key, const QString& fallback = {})
{
    return ini.value(QString::fromLatin1(section), QString::fromLatin1(key)).value_or(fallback).trimmed();
}

} // namespace

QString CWebServiceSettings::DefaultPath()
{
    return platform::systemConfigFolder() + QStringLiteral("/Kerbo Systems/webservices.ini");
}

CWebServiceSettings::CWebServiceSettings() : CWebServiceSettings(DefaultPath()) {}

// The defaults must be set before the file is read, because the early return below and the overlay
// both rely on them being in place.
CWebServiceSettings::CWebServiceSettings(const QString& path)
{
    youTube_.storeKey = QStringLiteral("youtube");
    youTube_.authorizeUrl = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/auth"));
    youTube_.tokenUrl = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
    youTube_.scopes = QStringLiteral("https://www.googleapis.com/auth/youtube.upload "
                                     "https://www.googleapis.com/auth/youtube.readonly");
    // Google issues a refresh token only when asked for offline access.
    youTube_.offlineAccess = true;
    vimeo_.storeKey = QStringLiteral("vimeo");
    vimeo_.authorizeUrl = QUrl(QStringLiteral("https://api.vimeo.com/oauth/authorize"));
    vimeo_.tokenUrl = QUrl(QStringLiteral("https://api.vimeo.com/oauth/access_token"));
    vimeo_.scopes = QStringLiteral("public private upload edit");
    vimeo_.basicClientAuth = true;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return;
    const platform::IniProfile ini = platform::IniProfile::parse(file.read(kMaxFileBytes));
    const QString caFile = readText(ini, "Network", "CaFile");
    bool ok = false;
    const int timeout = readText(ini, "Network", "SignInTimeoutSeconds").toInt(&ok);
    // A value out of range is ignored, not clamped: 20 leaves the default timeout, while 30 and
    // 3600 are both taken. A missing key gives an empty text, which fails toInt and so also keeps
    // the default.
    if (ok && timeout >= 30 && timeout <= 3600)
        signInTimeout_ = timeout;

    // The table points at the members themselves, so the loop writes straight into youTube_ and
    // vimeo_.
    struct Service {
        const char* section;
        OAuthService* sign;
    } services[] = {{"YouTube", &youTube_}, {"Vimeo", &vimeo_}};
    for (const Service& s : services) {
        s.sign->clientId = readText(ini, s.section, "ClientId");
        s.sign->clientSecret = platform::SecretString(readText(ini, s.section, "ClientSecret").toUtf8());
        s.sign->scopes = readText(ini, s.section, "Scopes", s.sign->scopes);
        readUrl(ini, s.section, "AuthorizeUrl", &s.sign->authorizeUrl);
        readUrl(ini, s.section, "TokenUrl", &s.sign->tokenUrl);
        s.sign->caFile = caFile;
        // A service with registered redirects lists their ports; none: any.
        for (const QString& p : readText(ini, s.section, "RedirectPorts").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Entries that are no valid port are skipped one by one: "8080, x, 70000" leaves 8080
            // alone.
            const int port = p.trimmed().toInt(&ok);
            if (ok && port > 0 && port < 65536)
                s.sign->ports << quint16(port);
        }
    }
    readUrl(ini, "YouTube", "ApiUrl", &youTubeHosts_.api);
    readUrl(ini, "YouTube", "SiteUrl", &youTubeHosts_.site);
    readUrl(ini, "Vimeo", "ApiUrl", &vimeoHosts_.api);
    readUrl(ini, "Vimeo", "UploadUrl", &vimeoHosts_.upload);
    // One entry in the Share section sets the address for both services.
    for (QUrl* facebook : {&youTubeHosts_.facebook, &vimeoHosts_.facebook})
        readUrl(ini, "Share", "FacebookUrl", facebook);
    for (QUrl* twitter : {&youTubeHosts_.twitter, &vimeoHosts_.twitter})
        readUrl(ini, "Share", "TwitterUrl", twitter);
}

bool CWebServiceSettings::Has(UploadKind kind) const
{
    return kind == UploadKind::YouTube ? HasYouTube() : kind == UploadKind::Vimeo ? HasVimeo() : false;
}

// Every kind but Vimeo gets the YouTube sign-in, even one for which Has is false, so callers ask
// Has first.
OAuthService CWebServiceSettings::SignIn(UploadKind kind) const
{
    return kind == UploadKind::Vimeo ? vimeo_ : youTube_;
}

// The returned step captures copies of the account and the hosts, so it does not depend on the
// settings object living on. Each call makes a new uploader from those copies. The result of Run
// is dropped because the outcome is reported through the callback.
CProduceTask::UploadStep MakeUploadStep(const CWebServiceSettings& settings, UploadKind kind,
                                        platform::TokenStore store)
{
    UploadAccount account{settings.SignIn(kind), std::move(store)};
    if (kind == UploadKind::Vimeo) {
        return [account, hosts = settings.Vimeo()](const ProduceUploadInfo& info, IUploadFileCallback* callback) {
            CVimeoUploader uploader(account, hosts);
            uploader.Run(info, callback);
        };
    }
    return [account, hosts = settings.YouTube()](const ProduceUploadInfo& info, IUploadFileCallback* callback) {
        CYouTubeUploader uploader(account, hosts);
        uploader.Run(info, callback);
    };
}
