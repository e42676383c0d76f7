#!/usr/bin/env python3
"""A TCP relay that stands for a distant server: every byte is passed on after a fixed delay in
each direction, and the connections are counted.

  relay.py --listen ADDRESS:PORT --to ADDRESS:PORT --stats FILE [--delay-ms N]
           [--hold-until N --hold-ms M]

--delay-ms N   bytes leave N ms after they arrived, in order (a round trip of 2N ms).
--stats FILE   rewritten (atomically) on every new connection and release, as JSON:
               {"connections": accepted so far, "open": open now, "peak": most open at once,
                "released": null | "count" | "deadline"}; written once listening, so its
               existence says the relay is ready.
--hold-until N nothing goes back to any client until N connections have been accepted
               ("released": "count") or M ms have passed since the first one ("deadline"):
               shows whether a client opens its connections in one wave or waits for answers.
Ends on SIGTERM or SIGINT.
"""
import argparse
import asyncio
import json
import os
import signal
import time


class Relay:
    def __init__(self, args):
        self.args = args
        self.upstream = args.to.rsplit(":", 1)
        self.delay = args.delay_ms / 1000.0
        self.connections = 0
        self.open = 0
        self.peak = 0
        self.released = None
        self.release = asyncio.Event()
        if args.hold_until <= 0:
            self.release.set()
        self.deadline_task = None

    def write_stats(self):
        data = json.dumps({"connections": self.connections, "open": self.open, "peak": self.peak,
                           "released": self.released})
        temporary = self.args.stats + ".tmp"
        with open(temporary, "w") as f:
            f.write(data)
        os.replace(temporary, self.args.stats)

    def set_released(self, how):
        if not self.release.is_set():
            self.released = how
            self.release.set()
            self.write_stats()

    async def hold_deadline(self):
        await asyncio.sleep(self.args.hold_ms / 1000.0)
        self.set_released("deadline")

    async def pass_on(self, reader, writer, held):
        """Copies one direction, each chunk leaving `delay` after it arrived."""
        queue = asyncio.Queue()

        async def read():
            while True:
                try:
                    data = await reader.read(65536)
                except (ConnectionError, OSError):
                    data = b""
                await queue.put((time.monotonic() + self.delay, data))
                if not data:
                    return

        async def write():
            if held:
                await self.release.wait()
            while True:
                due, data = await queue.get()
                wait = due - time.monotonic()
                if wait > 0:
                    await asyncio.sleep(wait)
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()

        async def write_safely():
            try:
                await write()
            except (ConnectionError, OSError):
                pass

        await asyncio.gather(read(), write_safely())

    async def serve(self, client_reader, client_writer):
        self.connections += 1
        self.open += 1
        self.peak = max(self.peak, self.open)
        self.write_stats()
        if not self.release.is_set():
            if self.connections >= self.args.hold_until:
                self.set_released("count")
            elif self.deadline_task is None:
                self.deadline_task = asyncio.ensure_future(self.hold_deadline())
        try:
            server_reader, server_writer = await asyncio.open_connection(self.upstream[0], int(self.upstream[1]))
        except OSError:
            client_writer.close()
            self.open -= 1
            self.write_stats()
            return
        try:
            await asyncio.gather(self.pass_on(client_reader, server_writer, False),
                                 self.pass_on(server_reader, client_writer, True))
        finally:
            for writer in (client_writer, server_writer):
                writer.close()
            self.open -= 1
            self.write_stats()

    async def run(self):
        host, port = self.args.listen.rsplit(":", 1)
        server = await asyncio.start_server(self.serve, host, int(port), reuse_address=True)
        stop = asyncio.Event()
        loop = asyncio.get_running_loop()
        for sig in (signal.SIGTERM, signal.SIGINT):
            loop.add_signal_handler(sig, stop.set)
        self.write_stats()
        async with server:
            await stop.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", required=True)
    parser.add_argument("--to", required=True)
    parser.add_argument("--stats", required=True)
    parser.add_argument("--delay-ms", type=int, default=0)
    parser.add_argument("--hold-until", type=int, default=0)
    parser.add_argument("--hold-ms", type=int, default=5000)
    asyncio.run(Relay(parser.parse_args()).run())


if __name__ == "__main__":
    main()
