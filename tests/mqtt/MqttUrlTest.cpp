#include <gtest/gtest.h>

#include "MqttUrl.h"

namespace {

using dmm::mqtt::MqttUrl;

struct Good {
    const char* text;
    bool tls;
    const char* user;
    const char* host;
    int port;
    const char* prefix;
};

TEST(MqttUrl, ReadsEveryPart) {
    const Good cases[] = {
        {"mqtt://broker/lab", false, "", "broker", 1883, "lab"},
        {"mqtts://broker/lab", true, "", "broker", 8883, "lab"},
        {"mqtt://bench7@broker.example:1884/lab/bench7", false, "bench7", "broker.example", 1884,
         "lab/bench7"},
        {"mqtts://u@10.0.0.2:8884/a", true, "u", "10.0.0.2", 8884, "a"},
        {"mqtt://[::1]:1999/x", false, "", "::1", 1999, "x"},
        {"mqtt://[fe80::1]/x/y", false, "", "fe80::1", 1883, "x/y"},
        {"mqtt://h:65535/p", false, "", "h", 65535, "p"},
    };
    for (const Good& c : cases) {
        MqttUrl url;
        EXPECT_EQ(MqttUrl::parse(c.text, url), "") << c.text;
        EXPECT_EQ(url.tls, c.tls) << c.text;
        EXPECT_EQ(url.user, c.user) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.prefix, c.prefix) << c.text;
        EXPECT_EQ(url.readingTopic(), std::string(c.prefix) + "/reading");
        EXPECT_EQ(url.statusTopic(), std::string(c.prefix) + "/status");
    }
}

TEST(MqttUrl, SaysWhatIsWrong) {
    // The longest topic, PREFIX/reading, must fit MQTT's 65,535 bytes.
    const std::string longest = "mqtt://broker/" + std::string(65535 - 8, 'p');
    MqttUrl fits;
    EXPECT_EQ(MqttUrl::parse(longest, fits), "");
    const std::pair<std::string, const char*> cases[] = {
        {longest + "p", "longer than 65527 bytes"},
        {"mqtt://broker/lab\xff", "not valid UTF-8"},
        {"mqtt://broker/lab/\xc0\xaf", "not valid UTF-8"}, // an overlong '/'
        {"mqtt://broker/\xed\xa0\x80", "not valid UTF-8"}, // a surrogate
        {"http://broker/lab", "the URL must have the form"},
        {"broker/lab", "the URL must have the form"},
        {"mqtt://broker", "needs a topic prefix"},
        {"mqtt://broker/", "needs a topic prefix"},
        {"mqtt:///lab", "names no host"},
        {"mqtt://:1883/lab", "names no host"},
        {"mqtt://broker:0/lab", "1 to 65535"},
        {"mqtt://broker:65536/lab", "1 to 65535"},
        {"mqtt://broker:x/lab", "1 to 65535"},
        {"mqtt://broker:/lab", "1 to 65535"},
        {"mqtt://[::1/lab", "closing ']'"},
        {"mqtt://user:secret@broker/lab", "DMM_MQTT_PASSWORD"},
        {"mqtt://@broker/lab", "user name"},
        {"mqtt://broker/lab/#", "'+' or '#'"},
        {"mqtt://broker/+/x", "'+' or '#'"},
        {"mqtt://broker/lab/", "empty level"},
        {"mqtt://broker/a//b", "empty level"},
    };
    for (const auto& [text, error] : cases) {
        MqttUrl url;
        url.host = "untouched";
        const std::string got = MqttUrl::parse(text, url);
        EXPECT_NE(got.find(error), std::string::npos) << text.substr(0, 40) << ": " << got;
        EXPECT_EQ(url.host, "untouched") << text.substr(0, 40);
    }
}

TEST(MqttUrl, MaskedHidesOnlyThePassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"mqtt://user:secret@broker/lab", "mqtt://user:***@broker/lab"},
        {"mqtts://u:p@ss:w@broker:8883/a@b", "mqtts://u:***@broker:8883/a@b"},
        {"mqtt://user@broker/lab", "mqtt://user@broker/lab"},
        {"mqtt://[::1]:1883/lab", "mqtt://[::1]:1883/lab"},
        {"user:secret@broker", "user:***@broker"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MqttUrl::masked(text), masked) << text;
}

} // namespace
