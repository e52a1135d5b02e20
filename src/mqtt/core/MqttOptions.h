#pragma once
// The MQTT options file of --mqtt: one section [MQTT] that names the broker,
// how this controller is known on it, and what it may do there:
//
//     [MQTT]
//     Host=broker.lan
//     Port=1883            ; 8883 by default with TLS=1
//     TLS=0                ; 1: TLS, with the authority's certificate in CAFile
//     CAFile=/etc/ssl/certs/broker-ca.pem
//     ClientId=lpt-channels-HOSTNAME
//     Prefix=lpt-channels/HOSTNAME
//     Username=show
//     PasswordFile=mqtt.password   ; a file only its owner may read
//     Discovery=homeassistant      ; off when not given
//     Control=0            ; 1: commands from the broker are taken
//
// Relative file names are taken from the options file's folder. A file with
// a fault is refused whole, with the file, the key and why; the password is
// read here and said in no message.
#include <QByteArray>
#include <QString>

#include <optional>

namespace mqtt {

struct TMqttOptions {
    static constexpr int DefaultPort = 1883;
    static constexpr int DefaultTlsPort = 8883;
    QString Host;
    int Port = DefaultPort;
    bool Tls = false;
    QString CaFile;
    QString ClientId;
    QString Prefix; // no trailing '/'
    QString Username;
    QString Password; // the password file's first line; never printed
    bool Discovery = false; // Home Assistant's, under "homeassistant/"
    bool Control = false;
};

struct TMqttOptionsRead {
    std::optional<TMqttOptions> Options;
    QString Message; // why there are none
};

// `hostName` makes the default ClientId and Prefix.
TMqttOptionsRead ReadMqttOptions(const QString &fileName, const QString &hostName);
// The same over bytes already read, as if `fileName` held them.
TMqttOptionsRead ReadMqttOptionsBytes(const QString &fileName, const QByteArray &bytes, const QString &hostName);

// Why a password file may not be used (others may read it, it cannot be
// read), or empty with the password in `password`.
QString ReadPasswordFile(const QString &fileName, QString &password);

} // namespace mqtt
