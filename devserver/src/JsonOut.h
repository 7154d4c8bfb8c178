/*
 * Wraps a RapidJSON writer and its string buffer behind chainable calls, so that a reply can be
 * written as one expression. Commas, quotes and escapes come from the writer, and text() returns
 * what has been written so far.
 */
#pragma once
// Small builder for the compact JSON objects the servers send.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace devserver {

class JsonOut {
  public:
    JsonOut() : writer_(buffer_) {}
    // The helpers that write a value also write a key first; bare array elements go through this
    // writer instead.
    rapidjson::Writer<rapidjson::StringBuffer>& w() { return writer_; }
    JsonOut& beginObject() {
        writer_.StartObject();
        return *this;
    }
    JsonOut& endObject() {
        writer_.EndObject();
        return *this;
    }
    JsonOut& beginArray() {
        writer_.StartArray();
        return *this;
    }
    JsonOut& endArray() {
        writer_.EndArray();
        return *this;
    }
    JsonOut& key(const char* k) {
        writer_.Key(k);
        return *this;
    }
    JsonOut& num(const char* k, int64_t v) {
        writer_.Key(k);
        writer_.Int64(v);
        return *this;
    }
    JsonOut& str(const char* k, const std::string& v) {
        writer_.Key(k);
        // Passing the size keeps a zero byte inside the value from cutting it short.
        writer_.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
        return *this;
    }
    JsonOut& boolean(const char* k, bool v) {
        writer_.Key(k);
        writer_.Bool(v);
        return *this;
    }
    JsonOut& nums(const char* k, const std::vector<int64_t>& v) {
        writer_.Key(k);
        writer_.StartArray();
        for (auto x : v)
            writer_.Int64(x);
        writer_.EndArray();
        return *this;
    }
    JsonOut& ints(const char* k, const std::vector<int>& v) {
        writer_.Key(k);
        writer_.StartArray();
        for (auto x : v)
            writer_.Int(x);
        writer_.EndArray();
        return *this;
    }
    // Closes nothing by itself: each object and array begun must be ended before this is called.
    std::string text() const { return std::string(buffer_.GetString(), buffer_.GetSize()); }

  private:
    // Must stay declared before writer_, which is constructed from it; members are initialised in
    // declaration order.
    rapidjson::StringBuffer buffer_;
    rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

}  // namespace devserver
