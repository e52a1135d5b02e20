// The window's run on an MQTT broker: a command heard is the session's own,
// as the window's button gives it, and the window follows it through the
// session's signals. What becomes of the connection goes to standard error,
// never to a message box: a broker that comes and goes must not stop the show.
#include "app/Lpt.h"

#include "mqtt/SessionMqtt.h"
#include "mqtt/core/MqttOptions.h"
#include "platform/widgets/MessageBox.h"

#include <QSysInfo>
#include <QtGlobal>

bool TMainForm::StartMqtt(const QString &optionsFile)
{
    mqtt::TMqttOptionsRead read = mqtt::ReadMqttOptions(optionsFile, QSysInfo::machineHostName());
    if (!read.Options) {
        MessageBox::ShowPlain(read.Message);
        return false;
    }
    m_mqtt = std::make_unique<TSessionMqtt>(Session, RemoteFrontEnd(), std::move(*read.Options),
        [](const QString &message) { qWarning("%s", qUtf8Printable(message)); });
    return true;
}
