#pragma once

#include "produce/CProduceTask.h"
#include "produce/CVimeoUploader.h"
#include "produce/CYouTubeUploader.h"

#include <QString>

// The deployment's values for the two video services: the client ids (and a
// client secret where a deployment registered one), the scopes, the
// redirect ports and the hosts.  Read once from a read-only file in the
// system configuration folder; nothing of it is traced.  No client id is
// built in: a service without one is not offered.
class CWebServiceSettings {
public:
    // The file in the first folder of $XDG_CONFIG_DIRS.
    CWebServiceSettings();
    explicit CWebServiceSettings(const QString& path);

    static QString DefaultPath();

    bool HasYouTube() const { return !youTube_.clientId.isEmpty(); }
    bool HasVimeo() const { return !vimeo_.clientId.isEmpty(); }
    bool Has(UploadKind kind) const;

    // The sign-in of a service, its entry in the token store included.
    OAuthService SignIn(UploadKind kind) const;
    const YouTubeEndpoints& YouTube() const { return youTubeHosts_; }
    const VimeoEndpoints& Vimeo() const { return vimeoHosts_; }
    // How long the sign-in waits for the browser.
    int SignInTimeoutSeconds() const { return signInTimeout_; }

private:
    OAuthService youTube_;
    OAuthService vimeo_;
    YouTubeEndpoints youTubeHosts_;
    VimeoEndpoints vimeoHosts_;
    int signInTimeout_ = 600;
};

// The upload of a run: the service's uploader, made and run on the task's
// thread with the account's tokens from the store.
CProduceTask::UploadStep MakeUploadStep(const CWebServiceSettings& settings, UploadKind kind,
                                        platform::TokenStore store = platform::TokenStore());
