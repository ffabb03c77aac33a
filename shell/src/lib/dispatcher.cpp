#include "lib/dispatcher.hpp"

#include <exception>
#include <memory>
#include <stdexcept>

#include "common/gobject.hpp"

namespace pravelin {

struct Dispatcher::Job {
  const CommandEntry* entry;
  Invocation inv;
  Answer answer;
};

namespace {

struct Delivery {
  Dispatcher::Answer answer;
  Reply reply;
};

gboolean deliver(gpointer data) {
  auto* d = static_cast<Delivery*>(data);
  d->answer(std::move(d->reply));
  return G_SOURCE_REMOVE;
}

void free_delivery(gpointer data) { delete static_cast<Delivery*>(data); }

}  // namespace

Reply call_handler(const CommandEntry& entry, const Invocation& inv) {
  try {
    return entry.handler(inv);
  } catch (const std::exception& e) {
    return Reply::fail("erro interno em " + entry.name + ": " + e.what());
  } catch (...) {
    return Reply::fail("erro interno em " + entry.name);
  }
}

std::string unknown_command_error(std::string_view name) {
  return "comando desconhecido: " + std::string(name);
}

Dispatcher::Dispatcher(const CommandTable& table, GMainContext* main_context, int max_workers)
    : table_(table),
      main_context_(main_context != nullptr ? g_main_context_ref(main_context)
                                            : g_main_context_ref(g_main_context_default())) {
  GErrorPtr error;
  pool_ = g_thread_pool_new(&Dispatcher::run_job, this, max_workers, FALSE, out_error(error));
  if (pool_ == nullptr) {
    const std::string text = error ? take_error(std::move(error)) : "?";
    throw std::runtime_error("não foi possível criar o grupo de tarefas: " + text);
  }
}

Dispatcher::~Dispatcher() {
  drain();
  g_main_context_unref(main_context_);
}

void Dispatcher::drain() {
  if (pool_ != nullptr) {
    g_thread_pool_free(pool_, FALSE, TRUE);
    pool_ = nullptr;
  }
}

bool Dispatcher::dispatch(Invocation&& inv, Answer answer) {
  const CommandEntry* entry = table_.find(inv.command);
  if (entry == nullptr) {
    return false;
  }
  if (entry->runs == Runs::OnMain || pool_ == nullptr) {
    answer(call_handler(*entry, inv));
    return true;
  }
  auto* job = new Job{entry, std::move(inv), std::move(answer)};
  GErrorPtr error;
  if (!g_thread_pool_push(pool_, job, out_error(error))) {
    std::unique_ptr<Job> owned(job);
    const std::string text = error ? take_error(std::move(error)) : "?";
    owned->answer(Reply::fail("não foi possível iniciar " + owned->entry->name + ": " + text));
  }
  return true;
}

void Dispatcher::run_job(gpointer data, gpointer self_ptr) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  auto* self = static_cast<Dispatcher*>(self_ptr);
  Reply reply = call_handler(*job->entry, job->inv);
  auto* delivery = new Delivery{std::move(job->answer), std::move(reply)};
  // Always through a source, never g_main_context_invoke: that would run the
  // answer right here whenever the main context happens to be free.
  const GSourcePtr source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(source.get(), deliver, delivery, free_delivery);
  g_source_attach(source.get(), self->main_context_);
}

}  // namespace pravelin
