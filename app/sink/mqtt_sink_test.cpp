// SPDX-License-Identifier: MIT
// MQTT output through a real mosquitto broker on a free loopback port and a
// real subscriber: topics and payloads, the retained status and the last
// will, a broker restarted in the middle of a run, a broker that is not
// there at the start, and TLS with certificates made by openssl.
#include "mqtt_sink.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "event_forms.h"
#include "test_broker.h"
#include "testing/process.h"

namespace {

TEST(MqttAddress, ParsesWhatUsersWrite) {
    struct {
        const char *url;
        bool tls;
        const char *host;
        int port;
        const char *user, *password;
        bool has_password;
        const char *prefix;
    } cases[] = {
        {"mqtt://broker", false, "broker", 1883, "", "", false, "zelvane"},
        {"mqtts://broker.example", true, "broker.example", 8883, "", "", false, "zelvane"},
        {"mqtt://10.0.0.5:1884/", false, "10.0.0.5", 1884, "", "", false, "zelvane"},
        {"mqtt://ops:p%40ss%3Aw@host:1999/home/radio/", false, "host", 1999, "ops", "p@ss:w", true, "home/radio"},
        {"mqtt://reader@host", false, "host", 1883, "reader", "", false, "zelvane"},
        {"mqtt://u:@host", false, "host", 1883, "u", "", true, "zelvane"},
        {"mqtts://[::1]:8884/z", true, "::1", 8884, "", "", false, "z"},
    };
    for (const auto &c : cases) {
        mqtt_address a;
        std::string error;
        ASSERT_TRUE(parse_mqtt_url(c.url, a, error)) << c.url << ": " << error;
        EXPECT_EQ(a.tls, c.tls) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.user, c.user) << c.url;
        EXPECT_EQ(a.has_user, *c.user != 0) << c.url;
        EXPECT_EQ(a.password, c.password) << c.url;
        EXPECT_EQ(a.has_password, c.has_password) << c.url;
        EXPECT_EQ(a.prefix, c.prefix) << c.url;
    }
}

TEST(MqttAddress, RefusesWhatIsNotAnAddress) {
    const char *bad[] = {
        "http://host",        "host:1883",         "mqtt://",         "mqtt://:1883",      "mqtt://host:0",
        "mqtt://host:65536",  "mqtt://host:12ab",  "mqtt://host:",    "mqtt://host/a/+/b", "mqtt://host/a#",
        "mqtt://host/a//b",   "mqtt://u:%zz@host", "mqtt://@host",    "mqtt://[::1",       "mqtt://[::1]x",
        "mqtt://u%00:p@host", "mqtt://host/\x01x", "mqtt://host/\xff"};
    for (const char *url : bad) {
        mqtt_address a;
        std::string error;
        EXPECT_FALSE(parse_mqtt_url(url, a, error)) << url;
        EXPECT_NE(error.find("--mqtt"), std::string::npos) << url;
        EXPECT_EQ(error.find('\n'), std::string::npos) << url;
    }
}

TEST(MqttTopic, StationsAreOneLevelAndTopicsLowerCase) {
    EXPECT_EQ(topic_level("loft"), "loft");
    EXPECT_EQ(topic_level("barn/2+#"), "barn_2__");
    EXPECT_EQ(topic_level(std::string("a\0b\nc", 5)), "a_b_c");
    EXPECT_EQ(topic_level(""), "_");
    EXPECT_EQ(topic_level("\xff"), "\xef\xbf\xbd");
    std::string long_name = std::string(63, 'x') + "\xc3\xa9";  // é would end past byte 64
    EXPECT_EQ(topic_level(long_name), std::string(63, 'x'));
    std::string station = default_station();
    EXPECT_FALSE(station.empty());
    EXPECT_EQ(topic_level(station), station);
    EXPECT_EQ(station.find('.'), std::string::npos);

    struct {
        event_protocol protocol;
        event_kind kind;
        const char *topic;
    } cases[] = {
        {event_protocol::dmr, event_kind::call, "zelvane/loft/dmr/call"},
        {event_protocol::dmr, event_kind::call_end, "zelvane/loft/dmr/call-end"},
        {event_protocol::ysf, event_kind::call, "zelvane/loft/ysf/call"},
        {event_protocol::pocsag, event_kind::page, "zelvane/loft/pocsag/page"},
        {event_protocol::dmr, event_kind::csbk, "zelvane/loft/dmr/csbk"},
        {event_protocol::dmr, event_kind::data, "zelvane/loft/dmr/data"},
        {event_protocol::dmr, event_kind::signal, "zelvane/loft/dmr/signal"},
    };
    for (const auto &c : cases) {
        event e;
        e.protocol = c.protocol;
        e.kind = c.kind;
        EXPECT_EQ(mqtt_topic("zelvane", "loft", e), c.topic);
    }
}

event numbered_page(int i) {
    event e;
    e.protocol = event_protocol::pocsag;
    e.kind = event_kind::page;
    e.time = i * 0.1;
    e.baud = 1200;
    e.address = 1000 + i;
    e.function = 3;
    e.message = "seq " + std::to_string(i);
    return e;
}

// The numbers of the pages received (duplicates, which QoS 1 allows after a
// reconnection, counted once).
std::set<int> page_numbers(const std::vector<received_message> &messages) {
    std::set<int> seen;
    for (const auto &m : messages) {
        size_t at = m.payload.find("\"message\":\"seq ");
        if (at != std::string::npos) seen.insert(std::stoi(m.payload.substr(at + 15)));
    }
    return seen;
}

// The last status message on topic among messages, or "".
std::string last_status(const std::vector<received_message> &messages, const std::string &topic,
                        bool *retained = nullptr) {
    std::string status;
    for (const auto &m : messages)
        if (m.topic == topic) {
            status = m.payload;
            if (retained) *retained = m.retained;
        }
    return status;
}

// The retained status as a newcomer sees it.
std::string retained_status(int port, const std::string &topic, const std::string &cafile = "") {
    test_subscriber newcomer;
    if (!newcomer.connect(port, topic, "", true, cafile)) return "(cannot subscribe)";
    bool retained = false;
    newcomer.wait_for([&](const auto &m) { return !m.empty(); }, 3000);
    std::string status = last_status(newcomer.messages(), topic, &retained);
    return retained ? status : status + " (not retained)";
}

class MqttTest : public ::testing::Test {
   protected:
    void SetUp() override {
        if (find_mosquitto().empty()) GTEST_SKIP() << "mosquitto is not installed";
    }

    mqtt_sink_options options(int port, const std::string &station, size_t queue = 10000) {
        mqtt_sink_options o;
        o.address.host = "127.0.0.1";
        o.address.port = port;
        o.station = station;
        o.queue_limit = queue;
        o.reconnect_min_s = 1;
        o.reconnect_max_s = 1;
        o.report = [this](const std::string &line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        };
        return o;
    }

    std::unique_ptr<mqtt_sink> open(const mqtt_sink_options &o) {
        std::string error;
        auto sink = open_mqtt_sink(o, error);
        EXPECT_TRUE(sink) << error;
        return sink;
    }

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::string all_lines() {
        std::string out;
        for (const auto &l : lines()) out += l + "\n";
        return out;
    }

    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Two receivers at two sites publish to one broker; one consumer
// subscribed to zelvane/+/# gets every event of both on its topic, as the
// JSON object -j writes.
TEST_F(MqttTest, EventsOfSeveralStationsArriveOnTheirTopicsAsTheirJson) {
    test_broker broker;
    std::string error;
    ASSERT_TRUE(broker.start(error)) << error;
    test_subscriber consumer;
    ASSERT_TRUE(consumer.connect(broker.port(), "zelvane/+/#"));

    auto loft = open(options(broker.port(), "loft"));
    auto barn = open(options(broker.port(), "barn"));
    ASSERT_TRUE(loft && barn);

    std::vector<event> events(5);
    events[0].protocol = event_protocol::dmr;
    events[0].kind = event_kind::call;
    events[0].call_id = 1;
    events[0].source = 2620001;
    events[0].target = 2001;
    events[0].type = "group";
    events[0].alias = "say \"hi\"\n";
    events[1] = events[0];
    events[1].kind = event_kind::call_end;
    events[1].duration = 2.5;
    events[2] = numbered_page(1);
    events[3] = numbered_page(1);
    events[3].kind = event_kind::page_repeat;  // not published
    events[3].repeats = 2;
    events[4].protocol = event_protocol::ysf;
    events[4].kind = event_kind::call;
    events[4].ysf_source = "G4ABC";
    events[4].ysf_target = "ALL";
    for (event &e : events) {
        event copy = e;
        loft->take(copy);
    }
    event from_barn = numbered_page(2);
    barn->take(from_barn);
    ASSERT_TRUE(loft->drain(5000));
    ASSERT_TRUE(barn->drain(5000));

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"zelvane/loft/dmr/call", event_json(events[0])},    {"zelvane/loft/dmr/call-end", event_json(events[1])},
        {"zelvane/loft/pocsag/page", event_json(events[2])}, {"zelvane/loft/ysf/call", event_json(events[4])},
        {"zelvane/barn/pocsag/page", event_json(from_barn)},
    };
    ASSERT_TRUE(consumer.wait_for(
        [&](const auto &m) {
            return std::count_if(m.begin(), m.end(), [](const auto &x) { return x.payload[0] == '{'; }) >= 5;
        },
        5000));
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto &m : consumer.messages())
        if (m.topic.find("/status") == std::string::npos) got.push_back({m.topic, m.payload});
    std::sort(got.begin(), got.end());
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(got, sorted);

    EXPECT_EQ(retained_status(broker.port(), "zelvane/loft/status"), "online");
    EXPECT_EQ(retained_status(broker.port(), "zelvane/barn/status"), "online");
    loft->finish(false);
    EXPECT_EQ(retained_status(broker.port(), "zelvane/loft/status"), "offline");
    EXPECT_EQ(retained_status(broker.port(), "zelvane/barn/status"), "online");
    barn->finish(false);
    EXPECT_EQ(retained_status(broker.port(), "zelvane/barn/status"), "offline");
    EXPECT_EQ(all_lines(), "");
}

// The broker restarts in the middle of a run. Events taken while it is away
// wait in the queue and all arrive once it is back; the retained status is
// "online" again. (The consumer's session is kept by the broker's
// persistence, so that it misses nothing while it reconnects itself; what
// the sink published while the broker was down could only come from the
// sink's own queue.)
TEST_F(MqttTest, ABrokerRestartLosesNothingInsideTheQueue) {
    test_broker broker(true);
    std::string error;
    ASSERT_TRUE(broker.start(error)) << error;
    test_subscriber consumer;
    ASSERT_TRUE(consumer.connect(broker.port(), "zelvane/loft/#", "consumer", false));

    auto sink = open(options(broker.port(), "loft", 1000));
    ASSERT_TRUE(sink);
    int n = 0;
    for (; n < 200; ++n) {
        event e = numbered_page(n);
        sink->take(e);
    }
    ASSERT_TRUE(consumer.wait_for([&](const auto &m) { return page_numbers(m).size() == 200; }, 10000));

    broker.stop();
    for (; n < 1000; ++n) {  // the whole queue's worth while the broker is away
        event e = numbered_page(n);
        sink->take(e);
    }
    ASSERT_TRUE(broker.start(error)) << error;
    ASSERT_TRUE(consumer.connect(broker.port(), "zelvane/loft/#", "consumer", false));
    ASSERT_TRUE(sink->drain(15000));
    for (; n < 1100; ++n) {
        event e = numbered_page(n);
        sink->take(e);
    }
    ASSERT_TRUE(consumer.wait_for([&](const auto &m) { return page_numbers(m).size() == 1100; }, 15000))
        << page_numbers(consumer.messages()).size() << " of 1100 arrived\n"
        << all_lines();
    EXPECT_EQ(retained_status(broker.port(), "zelvane/loft/status"), "online");
    sink->finish(false);
    EXPECT_EQ(retained_status(broker.port(), "zelvane/loft/status"), "offline");
    std::vector<std::string> said = lines();
    ASSERT_EQ(said.size(), 2u) << all_lines();
    EXPECT_NE(said[0].find("lost the broker"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("no events were lost"), std::string::npos) << said[1];
}

// No broker when the run starts: events wait, the oldest beyond the queue's
// bound are dropped, and the count is reported when the broker comes.
TEST_F(MqttTest, ABrokerThatComesLateGetsTheNewestQueueful) {
    test_broker broker(true);
    std::string error;
    ASSERT_TRUE(broker.start(error)) << error;
    test_subscriber consumer;
    ASSERT_TRUE(consumer.connect(broker.port(), "zelvane/loft/pocsag/#", "late-consumer", false));
    consumer.disconnect();
    broker.stop();

    auto sink = open(options(broker.port(), "loft", 50));
    ASSERT_TRUE(sink);
    for (int i = 0; i < 120; ++i) {
        event e = numbered_page(i);
        sink->take(e);
    }
    for (int i = 0; i < 250 && lines().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(lines().size(), 1u) << all_lines();
    EXPECT_NE(lines()[0].find("cannot reach the broker 127.0.0.1:" + std::to_string(broker.port())), std::string::npos)
        << lines()[0];

    ASSERT_TRUE(broker.start(error)) << error;
    ASSERT_TRUE(consumer.connect(broker.port(), "zelvane/loft/pocsag/#", "late-consumer", false));
    ASSERT_TRUE(sink->drain(15000)) << all_lines();
    std::set<int> expected;
    for (int i = 70; i < 120; ++i) expected.insert(i);
    ASSERT_TRUE(consumer.wait_for([&](const auto &m) { return page_numbers(m).size() >= 50; }, 10000));
    EXPECT_EQ(page_numbers(consumer.messages()), expected);
    sink->finish(false);
    std::vector<std::string> said = lines();
    ASSERT_EQ(said.size(), 2u) << all_lines();
    EXPECT_NE(said[1].find("70 events were dropped while it was unreachable"), std::string::npos) << said[1];
}

// A receiver killed without a word: the broker publishes its last will.
TEST_F(MqttTest, TheLastWillSaysOfflineWhenTheReceiverDies) {
    test_broker broker;
    std::string error;
    ASSERT_TRUE(broker.start(error)) << error;
    test_subscriber watcher;
    ASSERT_TRUE(watcher.connect(broker.port(), "zelvane/shed/status"));
    running_program receiver =
        start_program(SINK_HARNESS_PATH, {"--mqtt", "mqtt://127.0.0.1:" + std::to_string(broker.port()), "--station",
                                          "shed", "--events", "1", "--hold"});
    ASSERT_GT(receiver.pid, 0);
    ASSERT_EQ(read_output(receiver, 20, 10000), "committed 0\nholding\n");
    ASSERT_TRUE(
        watcher.wait_for([](const auto &m) { return last_status(m, "zelvane/shed/status") == "online"; }, 5000));
    kill(receiver.pid, SIGKILL);
    program_result ended = finish_program(receiver);
    EXPECT_EQ(ended.signal, SIGKILL);
    EXPECT_TRUE(
        watcher.wait_for([](const auto &m) { return last_status(m, "zelvane/shed/status") == "offline"; }, 5000));
    EXPECT_EQ(retained_status(broker.port(), "zelvane/shed/status"), "offline");
}

// A broker that wants a user and password: the URL's are given, a wrong
// password is refused with one line, and the right one publishes.
TEST_F(MqttTest, TheUrlsUserAndPasswordReachABrokerThatWantsThem) {
    std::string passwd = find_on_path("mosquitto_passwd");
    if (passwd.empty()) GTEST_SKIP() << "mosquitto_passwd is not installed";
    test_broker broker;
    std::string file = broker.dir() + "/passwords";
    ASSERT_EQ(run_program(passwd, {"-c", "-b", file, "ops", "p@ss:w/rd"}, "").exit_code, 0);
    ASSERT_EQ(run_program(passwd, {"-b", file, "watcher", "watch"}, "").exit_code, 0);
    broker.require_password(file);
    std::string error;
    ASSERT_TRUE(broker.start(error)) << error;

    std::string base = "mqtt://ops:";
    std::string where = "@127.0.0.1:" + std::to_string(broker.port()) + "/site/a";
    auto wrong = options(broker.port(), "loft");
    ASSERT_TRUE(parse_mqtt_url(base + "wrong" + where, wrong.address, error)) << error;
    wrong.finish_wait_ms = 300;
    auto refused = open(wrong);
    ASSERT_TRUE(refused);
    event e = numbered_page(1);
    refused->take(e);
    EXPECT_FALSE(refused->drain(2500));
    refused->finish(false);
    std::string said = all_lines();
    EXPECT_NE(said.find("refused the connection"), std::string::npos) << said;
    EXPECT_NE(said.find("1 event was not delivered"), std::string::npos) << said;

    auto right = options(broker.port(), "loft");
    ASSERT_TRUE(parse_mqtt_url(base + "p%40ss%3Aw%2Frd" + where, right.address, error)) << error;
    auto sink = open(right);
    ASSERT_TRUE(sink);
    event f = numbered_page(2);
    sink->take(f);
    ASSERT_TRUE(sink->drain(5000)) << all_lines();
    sink->finish(false);
    // The prefix of the URL leads the topics.
    program_result got = run_program(find_on_path("mosquitto_sub"),
                                     {"-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-u", "watcher", "-P",
                                      "watch", "-t", "site/a/loft/status", "-C", "1", "-W", "5", "-v"},
                                     "");
    EXPECT_EQ(got.out, "site/a/loft/status offline\n") << got.err;
}

TEST_F(MqttTest, RefusesACaFileItCannotUse) {
    struct {
        std::string url, cafile, says;
    } cases[] = {
        {"mqtt://127.0.0.1:1", "/etc/hostname", "needs an mqtts://"},
        {"mqtts://127.0.0.1:1", "/no/such/ca.crt", "--mqtt-cafile /no/such/ca.crt"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(make_mqtt_sink(c.url, "loft", c.cafile, error)) << c.url;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// mqtts:// with a CA and a server certificate made by openssl: events
// arrive through TLS; a broker whose certificate the CA did not sign gets
// nothing, and the failure is said once.
TEST_F(MqttTest, TlsDeliversOnlyToABrokerTheCaVouchesFor) {
    std::string openssl = find_on_path("openssl");
    if (openssl.empty()) GTEST_SKIP() << "openssl is not installed";
    std::string dir = make_temp_dir(), other = make_temp_dir();
    broker_tls tls, stranger;
    std::string error;
    ASSERT_TRUE(make_test_certificates(openssl, dir, tls, error)) << error;
    ASSERT_TRUE(make_test_certificates(openssl, other, stranger, error)) << error;

    test_broker broker(false, tls);
    ASSERT_TRUE(broker.start(error)) << error;
    test_subscriber consumer;
    ASSERT_TRUE(consumer.connect(broker.port(), "zelvane/+/#", "", true, tls.cafile));

    auto o = options(broker.port(), "loft");
    o.address.tls = true;
    o.cafile = tls.cafile;
    auto sink = open(o);
    ASSERT_TRUE(sink);
    event e = numbered_page(7);
    sink->take(e);
    ASSERT_TRUE(sink->drain(10000)) << all_lines();
    ASSERT_TRUE(consumer.wait_for([](const auto &m) { return page_numbers(m) == std::set<int>{7}; }, 5000));
    sink->finish(false);
    EXPECT_EQ(retained_status(broker.port(), "zelvane/loft/status", tls.cafile), "offline");
    EXPECT_EQ(all_lines(), "");

    // The same broker, checked against a CA that did not sign its certificate.
    auto wary_options = options(broker.port(), "wary");
    wary_options.address.tls = true;
    wary_options.cafile = stranger.cafile;
    wary_options.finish_wait_ms = 500;
    auto wary = open(wary_options);
    ASSERT_TRUE(wary);
    event w = numbered_page(8);
    wary->take(w);
    EXPECT_FALSE(wary->drain(2500));
    wary->finish(false);
    EXPECT_EQ(page_numbers(consumer.messages()), std::set<int>{7});
    std::string said = all_lines();
    EXPECT_NE(said.find("certificate verify failed"), std::string::npos) << said;
    EXPECT_NE(said.find("1 event was not delivered"), std::string::npos) << said;
    std::system(("rm -rf '" + dir + "' '" + other + "'").c_str());
}

}  // namespace
