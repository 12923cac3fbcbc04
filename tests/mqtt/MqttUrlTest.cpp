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
    const std::pair<const char*, const char*> cases[] = {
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
        EXPECT_NE(got.find(error), std::string::npos) << text << ": " << got;
        EXPECT_EQ(url.host, "untouched") << text;
    }
}

} // namespace
